// The lab's register of cards on top of their chains: asset tags, calibration intervals and due
// dates. Tags and intervals are rows like everything else in the store: an assignment is a new
// row, never a change, and the newest one wins.
#pragma once

#include "Store.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace records {

// A calibration interval: "6m", "12m", "1y", "90d".
struct Interval {
    int count = 12;
    char unit = 'm'; // 'd' days, 'm' months, 'y' years
    bool operator==(const Interval &) const = default;
};
inline constexpr Interval DefaultInterval{12, 'm'};

// An interval as a user writes it: a whole number and d, m or y, from one day up to ten years;
// nothing otherwise.
std::optional<Interval> parseInterval(const std::string &text);
std::string intervalText(Interval interval);
// The date ("2027-06-16") interval after the date that timeUtc ("2026-12-16T07:01:02Z") begins
// with; a month that has no such day ends the interval on its last day.
std::string addInterval(const std::string &timeUtc, Interval interval);
// Today in UTC: "2026-12-16".
std::string todayUtc();

// Why text cannot be an asset tag ("..."), or empty when it can: 1 to 32 printable ASCII
// characters without spaces, ':' or '/' (they separate an event's number and a station), and
// not a hexadecimal base, which names a card already.
std::string tagProblem(const std::string &text);

// A card as the lab knows it: a tagged asset with the history of every slot the tag has been
// in, or an untagged card with its own.
struct Asset {
    std::string tag;           // empty: an untagged card
    CardInfo card;             // where it is now: for a tag, the card it was put on last
    qlonglong cardId = 0;      // that card's row
    std::vector<CardKey> keys; // every card key its events are kept under, card's first
    Interval interval = DefaultInterval;
    // Start of the newest full traceable pass (a calibration or verification of every channel
    // with a traceable reference): the due date comes from it; partial or untraceable passes
    // do not count.
    std::optional<std::string> lastPassUtc;
    std::string lastVerdict;                // of the newest recorded event; empty without one
    std::string lastTraceability;           // its traceability word ("partial", ...)
    std::string lastVerdictUtc;
    // "fail" or "indeterminate" when a calibration or verification since the last pass was
    // (the newest such): the card is due now, since that event's date (due); empty otherwise.
    std::string outOfLimits;
    std::string due; // the date it is due ("2027-06-16"); empty without a full traceable pass: due now
};

// Every asset of every station, by due date (never calibrated first), in one pass over the store.
std::vector<Asset> assets(Store &store);
// The asset name stands for: an asset tag, else "[STATION/]BASE", a card's base on STATION
// (default this station). Throws StoreError saying why when there is none or the base is not
// unique.
Asset findAsset(Store &store, const std::string &name);
// Events of every key of the asset, oldest first (by their start; a card's own in their order).
std::vector<Event> assetEvents(Store &store, const Asset &asset);

// An event as the commands name it: "[STATION/]BASE:N" (event N of the card at BASE) or "TAG:N"
// (event N of the card the tag is on now).
EventRef findEvent(Store &store, const std::string &name);
// "E800:12" on this station, "bench-2/E800:12" on another.
std::string eventName(const CardKey &card, long number);

// What a certificate prints of a settled event: its name with its station ("bench-1/E800:12",
// whichever station reads it), its settle row's hash, and its start date plus its asset's
// interval. Nothing when the store has no settle row of the event.
std::optional<autocal::EventSeal> eventSeal(Store &store, const EventRef &event);

// The tag is on another card now, holder; it moves only when asked.
class TagTakenError : public StoreError {
public:
    TagTakenError(const std::string &what, CardKey holder) : StoreError(what), holder(std::move(holder)) {}
    CardKey holder;
};
// The card has another tag now, current; it is replaced only when asked.
class CardTaggedError : public StoreError {
public:
    CardTaggedError(const std::string &what, std::string current) : StoreError(what), current(std::move(current)) {}
    std::string current;
};
struct TagChange {
    std::string previousTag;           // the card's tag before; empty when it had none
    std::optional<CardKey> movedFrom;  // the card the tag was on before, when it moved
    bool unchanged = false;            // the card had this tag already
};
// Puts tag on card (adding the card to the store when it is new to it). A tag on another card
// is refused with TagTakenError unless move; moved, the asset keeps that card's history. A card
// with another tag is refused with CardTaggedError unless replace.
TagChange assignTag(Store &store, const CardInfo &card, const std::string &tag, bool move, bool replace = true);
// Sets the asset's interval from now on.
void setInterval(Store &store, const Asset &asset, Interval interval);

// The card's row in the store, added when it has none; inside the caller's writing transaction.
// A PCI slot other than the card's newest is appended as its slot from now on (an empty one
// is unknown and changes nothing).
qlonglong cardRow(Connection &connection, const CardInfo &card);
// SQL for the PCI slot of the card row c as it is now: its newest slot row, else the slot it
// was first seen in.
QString currentSlotSql();

} // namespace records
