// certificate.pdf: what a quality system files for a run. A page per range (a run calibrates
// one range) with the card and meter identity, date, operator, the table of as-found and
// as-left errors with the tolerance, the error chart and the verdict in large type; a failed
// channel shows its diagnosis, a run that stopped says why.
#pragma once

#include "Record.h"

#include <filesystem>

namespace autocal {

// Writes the certificate to path, replacing a file there only once the new one is complete.
// Makes an application for the offscreen platform when the program has none (see
// PrintingApplication). Throws std::runtime_error naming path.
void writeCertificate(const std::filesystem::path &path, const Record &record);

} // namespace autocal
