// The lab's signatories: who may approve certificates, each by the login they work under and
// the X.509 certificate of their signing key. Adding and removing are rows of their own; a
// login's newest row says whether it signs. The lab's policy on approving one's own runs is
// kept beside them. On PostgreSQL only the store's owner may change either.
#pragma once

#include "Store.h"

#include <optional>
#include <string>
#include <vector>

namespace records {

struct Signatory {
    std::string login;       // the OS login they approve under
    std::string name;        // as certificates print it: "Lena Voss"
    std::string certificate; // PEM text of their X.509 certificate
    std::string fingerprint; // SHA-256 of its DER bytes, lowercase hexadecimal
    std::string addedUtc;
    std::string station; // that added them
};

// Why text cannot be a login ("..."), or empty when it can: 1 to 32 characters of letters,
// digits, '.', '_' and '-', not starting with '-'.
std::string loginProblem(const std::string &login);

// Adds login as a signatory, or replaces its certificate and name. Throws StoreError when this
// connection is not the store's owner (PostgreSQL).
void addSignatory(Store &store, const Signatory &signatory);
// Removes login; throws StoreError when it is not a signatory, or this connection not the owner.
void removeSignatory(Store &store, const std::string &login);
// The signatories now, by login.
std::vector<Signatory> signatories(Store &store);
std::optional<Signatory> findSignatory(Store &store, const std::string &login);

// Whether a signatory may approve a run they operated themselves; no by default.
bool selfApprovalAllowed(Store &store);
// Throws StoreError when this connection is not the store's owner (PostgreSQL).
void setSelfApproval(Store &store, bool allowed);

} // namespace records
