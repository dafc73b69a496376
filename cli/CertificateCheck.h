// Whether a certificate PDF is genuine: what `calib-cli check` says of it. The PDF names its
// certificate number and the SHA-256 of the record.json it was rendered from (its document
// information); the records store holds that record, the certificate issued with it and, once
// approved, its approval; a signature, when there is one, must hold over every byte.
#pragma once

#include <string>

namespace records {
class Store;
}

namespace cli {

struct CheckResult {
    bool genuine = false;
    std::string sentence; // "genuine and approved by NAME on DATE", "genuine draft ...", "not genuine: why"
};

// Judges pdf (the file's bytes) against store.
CheckResult checkCertificate(const std::string &pdf, records::Store &store);

} // namespace cli
