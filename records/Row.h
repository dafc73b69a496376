// One row of a card's chain in the records store. An event is a run of rows sharing its
// number: it begins (the block as found, committed before the first write to the card), may
// keep the block it left, settles (the block on the card is final) and may keep its record.
// Rows are only ever appended, so an event's state is read from which rows it has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace records {

// A card as the store keys it: the station it is in, its device identifier and I/O base.
struct CardKey {
    std::string station; // host name
    uint32_t deviceId = 0;
    uint16_t ioBase = 0;
    bool operator==(const CardKey &) const = default;
};

// What the store keeps of a card besides its key: the model as first seen, the PCI slot as now.
struct CardInfo {
    CardKey key;
    std::string model;   // e.g. "Vantor-16"
    std::string pciSlot; // e.g. "0000:03:00.0"; empty on a simulated card
    std::string assetTag; // empty until one is assigned
};

enum class Step {
    Begin,  // the event starts: kind, the block as found, the writing process
    AsLeft, // the block the event left
    Settle, // the block on the card is final
    Record, // the run's record and certificate
};

// "begin", "as-left", "settle", "record": the step as the store and messages write it.
std::string stepText(Step step);
std::optional<Step> parseStep(const std::string &text);

struct Row {
    CardKey card;
    long sequence = 0; // position in the card's chain: 1, 2, 3 ...
    long event = 0;    // the card's event the row belongs to: 1, 2, 3 ...
    Step step = Step::Begin;
    std::string kind;    // "auto", "verify", "load", "restore" on a begin row; empty otherwise
    std::string timeUtc; // "2026-12-16T07:01:02Z"
    std::string station; // host name of the program that appended it
    std::optional<std::string> writer;      // begin: the in-progress mark of the writing process
    std::optional<std::string> recordJson;  // record
    std::optional<std::string> asFound;     // begin: 256 bytes
    std::optional<std::string> asLeft;      // as-left: 256 bytes
    std::optional<std::string> certificate; // record: PDF bytes
    std::string previousHash; // hash of the card's row before it; empty for its first
    std::string hash;         // SHA-256 of canonicalContent, lowercase hexadecimal
};

} // namespace records
