// The review of certificates: each approval or rejection of an event's certificate is a row of
// its own in the store. An approval keeps the signed PDF it issued; a certificate without one
// is a draft.
#pragma once

#include "Store.h"

#include <optional>
#include <string>
#include <vector>

namespace records {

enum class Decision { Approved, Rejected };

struct Approval {
    EventRef event;
    std::string certificateNumber;
    Decision decision = Decision::Approved;
    std::string login;       // of the signatory
    std::string name;        // the signatory's name, as the certificate prints it
    std::string fingerprint; // of the signatory's certificate; empty for a rejection
    std::string reason;      // of a rejection
    std::string recordHash;  // SHA-256 of the record.json text reviewed
    std::optional<std::string> certificate; // the approved, signed PDF
    std::string timeUtc;
    std::string station;
};

// "approved", "rejected"
std::string decisionText(Decision decision);

// Appends the decision, stamped now by this station. Throws StoreError when the event's
// certificate was approved already.
void appendDecision(Store &store, Approval approval);
// The decisions on the event, oldest first.
std::vector<Approval> decisions(Store &store, const EventRef &event);
// Where review stands for the event: its approval when it has one, else its newest rejection,
// else nothing (a draft).
std::optional<Approval> reviewOf(Store &store, const EventRef &event);

// The event whose certificate has this number ("48F0-E800-000012-20261216T070102Z"), on this
// station when two stations have one; or an event named as findEvent names it ("E800:12").
// Throws StoreError saying why when there is none.
EventRef findCertificate(Store &store, const std::string &number);

// "draft", "approved", "rejected": the state history listings show.
std::string reviewText(const std::optional<Approval> &review);

} // namespace records
