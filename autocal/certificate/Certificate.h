// certificate.pdf: what a quality system files for a run, laid out as calibration certificates
// are: the laboratory, the certificate number and "Page n of m" on every page; the item, its
// condition as received, the method, dates, environment, reference meter and test limit; each
// result with its expanded uncertainty; the uncertainty budget, the TUR, the error chart; the
// traceability, the decision rule and the statement of conformity; who ran and who authorises
// it; an end mark. A failed channel shows its diagnosis, a run that stopped says why.
#pragma once

#include "Record.h"

#include <filesystem>

namespace autocal {

// Writes the certificate to path, replacing a file there only once the new one is complete.
// Makes an application for the offscreen platform when the program has none (see
// PrintingApplication). Throws std::runtime_error naming path.
void writeCertificate(const std::filesystem::path &path, const Record &record);

} // namespace autocal
