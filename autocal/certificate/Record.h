// The record of an automatic run (record.json) and its certificate (certificate.pdf), written
// into the run's history folder. The README's "Records" section documents record.json field
// by field; RecordFormat is its "format" number, raised whenever a field changes meaning.
#pragma once

#include "History.h"
#include "RunResult.h"
#include "Traceability.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace autocal {

inline constexpr int RecordFormat = 2;

// The calibration laboratory, as set with `calib-cli lab` or in the Automatic window; empty
// when not set.
struct Laboratory {
    std::string name;
    std::string address; // may hold several lines
    bool operator==(const Laboratory &) const = default;
};

// Ambient conditions as the operator typed them; nothing: "not recorded".
struct Environment {
    std::optional<double> temperature; // [degrees Celsius]
    std::optional<double> humidity;    // relative [%]
    bool operator==(const Environment &) const = default;
};

// What the records store held of the event when its record was written: the certificate prints
// it, so that the store can be checked against the paper.
struct StoreSeal {
    std::string event;      // "bench-1/E800:12"; empty when the store was not reached
    std::string settleHash; // SHA-256 of the event's settle row; empty likewise
    std::string nextDue;    // "2027-12-16"; empty when the item is due now (it did not conform)
                            // or the store, which keeps its interval, was not reached
    bool reached() const { return !settleHash.empty(); }
    bool operator==(const StoreSeal &) const = default;
};

struct RecordInfo {
    std::string operatorName;   // --operator, else the login name
    std::string programVersion; // the project's version
    std::string cardModel;      // e.g. "Vantor-16"
    std::string pciSlot;        // e.g. "0000:03:00.0" on a real card; empty on a simulated one
    std::string authorisedBy;   // who was named to authorise the certificate, in records made before
                                // approvals; never written now
    Laboratory laboratory;
    Environment environment;
    std::string certificateNumber; // unique; printed on every page of the certificate
    std::optional<StoreSeal> store; // nothing before the record is written, and in records
                                    // made before the store sealed events
    // What the run covered and whether it is traceable (traceabilityOf reads it): nothing before
    // the record is written, and in records made before records stated it.
    std::optional<Traceability> traceability;
    std::string operatorLogin; // the login the run was made under; empty in records made before it
                               // was kept
};

struct Record {
    RunResult result;
    RecordInfo info;
    // SHA-256 (lowercase hex) of the record.json text this record was read from or written as:
    // its certificate prints it, so the paper can be checked against the store's record; empty
    // for a record not made from such a text.
    std::string textHash;
};

// The SHA-256 of a record.json text, as certificates print it.
std::string recordTextHash(const std::string &recordJsonText);

// The certificate number of an event: its card's history folder and the event's folder without
// its kind, "48F0-E800-000012-20261216T070102Z" (device identifier, card base, the event's
// number in the card's history and its UTC start). Unique per card and event, even when a
// history is started afresh, and found again from the event alone; empty for an event outside
// a card's history.
std::string certificateNumber(const HistoryEntry &entry);

// Writes record.json, as-left.bin (when the run kept its trims) and the draft certificate.pdf
// into entry's folder, with the store's seal of the settled event (eventSeal) and this login in
// info. Returns info as the record holds it. Throws std::runtime_error naming the file that could not be written.
RecordInfo writeRecord(const HistoryEntry &entry, const RunResult &result, RecordInfo info);

// record.json's text for a run.
std::string recordJson(const RunResult &result, const RecordInfo &info);
// A record of a format newer than RecordFormat: a newer program made it.
class NewerRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A record from record.json's text; the blocks are not in it (asFound zero, asLeft empty).
// Throws NewerRecordError for a newer format, else std::runtime_error saying which field is
// missing or wrong.
Record parseRecordJson(const std::string &text);
// Reads a record.json file, with the as-found and as-left blocks beside it when they are
// there; a record without a certificate number (format 1) in a card's history gets its event's. Throws std::runtime_error (NewerRecordError for a newer format) naming the file and
// what is wrong with it.
Record readRecord(const std::filesystem::path &recordFile);

// What a listing of the history shows of an event besides its time and kind.
struct EntrySummary {
    std::optional<int> range;       // from the event's record; nothing without one
    std::optional<Verdict> verdict; // likewise
    std::string traceability;       // likewise, for a pass that renews no due date its traceability
                                    // word ("partial", ...); empty otherwise
    std::string problem;            // why the event's record cannot be read: "unreadable" or
                                    // "made by a newer program"; empty when it can or there is none
};
EntrySummary summarizeEntry(const HistoryEntry &entry);

} // namespace autocal
