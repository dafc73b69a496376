/*
 * Derives assets from the register's rows on cards, tags, intervals and verdicts, and appends new
 * rows when a card, slot, tag or interval changes. Current values are not kept in place: the
 * newest row counts, and assets() works out the whole list afresh at each call. Cards that have
 * the same newest tag form one asset, so history follows the tag from card to card. findAsset,
 * findEvent and eventSeal build on that list. assignTag reads and appends in one transaction with
 * the register locked.
 */
#include "Assets.h"

#include "CardFamily.h"
#include "CardLookup.h"
#include "Chain.h"
#include "Connection.h"
#include "HexText.h"
#include "RegisterChain.h"
#include "Traceability.h"
#include "UtcText.h"

#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <tuple>

namespace records {
namespace {

// Fixed width with the largest unit first, so that comparing two such texts compares their times.
std::string utcNow()
{
    return cardmodel::utcText(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ");
}

// Takes three neighbouring columns starting at first: station, device id, base. Queries that use
// it must select them in that order.
CardKey keyOf(const QSqlQuery &query, int first)
{
    return {query.value(first).toString().toStdString(), static_cast<uint32_t>(query.value(first + 1).toLongLong()),
            static_cast<uint16_t>(query.value(first + 2).toLongLong())};
}

// The newest tag row of a card: its id and tag.
std::optional<std::pair<qlonglong, std::string>> newestTagOf(Connection &connection, qlonglong card)
{
    // Row ids stand for the order of appending, so the highest one is the card's present tag; a
    // card never tagged gives nothing.
    QSqlQuery query = connection.run(
        QStringLiteral("SELECT tag_id, tag FROM card_tags WHERE card_id = ? ORDER BY tag_id DESC LIMIT 1"), {card});
    if (!query.next())
        return std::nullopt;
    return std::make_pair(query.value(0).toLongLong(), query.value(1).toString().toStdString());
}

// Where one card's rows of the register lead.
struct CardFacts {
    // The card as registered, with its current slot; its asset tag is filled in later, from the
    // group.
    CardInfo info;
    qlonglong tagRow = 0; // its newest tag row; 0: never tagged
    std::string tag;
    // The row of its newest interval; 0: none was set. Row ids are compared across the cards of an
    // asset.
    qlonglong intervalRow = 0;
    std::string interval;
    // When it last passed with full traceability; unset when it never did.
    std::optional<std::string> lastPass;
    // From the verdict of its highest event number, whatever the outcome.
    std::string lastVerdict, lastTraceability, lastVerdictUtc;
    std::string lastOut, lastOutUtc; // its newest fail or indeterminate verdict
};

// Cards with equal texts become one asset. The prefixes keep an untagged card with id 17 apart
// from cards that have the tag 17.
std::string groupOf(qlonglong id, const CardFacts &facts)
{
    return facts.tagRow ? "tag " + facts.tag : "card " + std::to_string(id);
}

} // namespace

// Returns what is wrong with the text, or an empty string when it can serve as a tag.
std::string tagProblem(const std::string &text)
{
    if (text.empty() || text.size() > 32)
        return "an asset tag has 1 to 32 characters";
    // The colon and slash are what findEvent and findAsset split names at. Bytes beyond ASCII fail
    // one of the two range tests whether char is signed or not.
    for (const char c : text)
        if (c <= ' ' || c > '~' || c == ':' || c == '/')
            return "an asset tag is printable ASCII without spaces, ':' or '/'";
    // findAsset tries tags before bases, so a tag spelled E800 would hide the card at base E800.
    if (cardmodel::parseBase(text))
        return text + " reads as a card's base; give the tag a letter that is not a hexadecimal digit";
    return {};
}

QString currentSlotSql()
{
    // The newest slot row wins; the slot in the cards row is the one noted when the card was
    // added. The enclosing query must name the cards table c.
    return QStringLiteral("COALESCE((SELECT s.pci_slot FROM card_slots s WHERE s.card_id = c.card_id "
                          "ORDER BY s.slot_id DESC LIMIT 1), c.pci_slot)");
}

// Returns the card's row id, adding the card when it is new and a slot row when its slot has
// changed.
qlonglong cardRow(Connection &connection, const CardInfo &card)
{
    const auto select = [&] {
        return connection.run(
            QStringLiteral("SELECT c.card_id, ") + currentSlotSql() +
                QStringLiteral(" FROM cards c WHERE c.station = ? AND c.device_id = ? AND c.io_base = ?"),
            {QString::fromStdString(card.key.station), qlonglong(card.key.deviceId), qlonglong(card.key.ioBase)});
    };
    QSqlQuery query = select();
    // Looked up first: only a new card waits for the register's other writers.
    if (!query.next()) {
        appendRegisterRow(connection, "cards",
                          {{"station", QString::fromStdString(card.key.station)},
                           {"device_id", qlonglong(card.key.deviceId)},
                           {"io_base", qlonglong(card.key.ioBase)},
                           {"model", QString::fromStdString(card.model)},
                           {"pci_slot", QString::fromStdString(card.pciSlot)}},
                          true);
        // Read again to learn the id and slot the database now holds for the card.
        query = select();
        if (!query.next())
            connection.fail("lost the row of card " + cardText(card.key));
    }
    const qlonglong id = query.value(0).toLongLong();
    // An empty slot means the caller does not know it, so it leaves the stored one alone. A card
    // just added with this slot matches already and gets no extra row.
    if (!card.pciSlot.empty() && query.value(1).toString().toStdString() != card.pciSlot)
        appendRegisterRow(connection, "card_slots",
                          {{"card_id", id},
                           {"pci_slot", QString::fromStdString(card.pciSlot)},
                           {"time_utc", QString::fromStdString(utcNow())},
                           {"station", QString::fromStdString(thisStation())}});
    return id;
}

std::vector<Asset> assets(Store &store)
{
    Connection &connection = store.connection();
    // Facts are gathered per card id by several queries first, and the cards are joined into
    // assets afterwards.
    std::map<qlonglong, CardFacts> cards;
    QSqlQuery query = connection.run(
        QStringLiteral("SELECT c.card_id, c.station, c.device_id, c.io_base, c.model, ") + currentSlotSql() +
        QStringLiteral(" FROM cards c"));
    while (query.next()) {
        CardInfo &info = cards[query.value(0).toLongLong()].info;
        info = {keyOf(query, 1), query.value(4).toString().toStdString(), query.value(5).toString().toStdString(), {}};
        // Cards first seen in an imported history folder came without their model.
        if (info.model.empty())
            info.model = modelName(info.key.deviceId).toStdString();
    }
    // Rows in the order they were appended: the last one of a card is its newest.
    query = connection.run(QStringLiteral("SELECT tag_id, card_id, tag FROM card_tags ORDER BY tag_id"));
    // Each row overwrites the one before it, which is why the query must be ordered by tag_id.
    while (query.next()) {
        CardFacts &facts = cards[query.value(1).toLongLong()];
        facts.tagRow = query.value(0).toLongLong();
        facts.tag = query.value(2).toString().toStdString();
    }
    query = connection.run(
        QStringLiteral("SELECT interval_id, card_id, calibration_interval FROM card_intervals ORDER BY interval_id"));
    while (query.next()) {
        CardFacts &facts = cards[query.value(1).toLongLong()];
        facts.intervalRow = query.value(0).toLongLong();
        facts.interval = query.value(2).toString().toStdString();
    }
    // Only a full traceable pass renews the due date.
    query = connection.run(
        QStringLiteral("SELECT card_id, max(time_utc) FROM verdicts WHERE verdict = 'pass' AND traceability = ? "
                       "GROUP BY card_id"),
        {QString::fromLatin1(autocal::FullTraceable)});
    while (query.next())
        cards[query.value(0).toLongLong()].lastPass = query.value(1).toString().toStdString();
    query = connection.run(QStringLiteral(
        "SELECT card_id, verdict, time_utc FROM verdicts WHERE verdict IN ('fail', 'indeterminate')"));
    while (query.next()) {
        CardFacts &facts = cards[query.value(0).toLongLong()];
        // These rows come in no set order, so the newest is found by comparing times. An empty
        // lastOutUtc is less than a time, which lets the first row in.
        if (const std::string time = query.value(2).toString().toStdString(); time >= facts.lastOutUtc) {
            facts.lastOut = query.value(1).toString().toStdString();
            facts.lastOutUtc = time;
        }
    }
    // The last verdict is picked by the highest event number, not by time, and includes outcomes
    // that neither renew nor end the due date.
    query = connection.run(QStringLiteral(
        "SELECT v.card_id, v.verdict, v.time_utc, v.traceability FROM verdicts v JOIN "
        "(SELECT card_id, max(event) AS event FROM verdicts GROUP BY card_id) n "
        "ON v.card_id = n.card_id AND v.event = n.event"));
    while (query.next()) {
        CardFacts &facts = cards[query.value(0).toLongLong()];
        facts.lastVerdict = query.value(1).toString().toStdString();
        facts.lastVerdictUtc = query.value(2).toString().toStdString();
        facts.lastTraceability = query.value(3).toString().toStdString();
    }

    // A tag's cards are one asset: the card it was put on last is where the asset is now.
    std::map<std::string, std::vector<qlonglong>> groups;
    for (const auto &[id, facts] : cards)
        groups[groupOf(id, facts)].push_back(id);
    std::vector<Asset> result;
    result.reserve(groups.size());
    for (auto &[group, members] : groups) {
        // Newest tag row first: when a tag went to card 3 in row 5 and to card 8 in row 9, card 8
        // leads and gives the asset its key, model and slot. An untagged card is alone in its
        // group.
        std::stable_sort(members.begin(), members.end(),
                         [&](qlonglong a, qlonglong b) { return cards[a].tagRow > cards[b].tagRow; });
        Asset asset;
        const CardFacts &now = cards[members.front()];
        asset.tag = now.tag;
        asset.card = now.info;
        asset.card.assetTag = now.tag;
        asset.cardId = members.front();
        qlonglong intervalRow = 0;
        std::string lastOut, lastOutUtc;
        for (const qlonglong id : members) {
            const CardFacts &facts = cards[id];
            // Keys follow the same order, current card first; the earlier ones let assetEvents
            // collect the tag's whole history.
            asset.keys.push_back(facts.info.key);
            // The interval set last on one of the cards applies to the asset, so it survives a
            // move of the tag. A stored text that cannot be parsed counts as the default interval.
            if (facts.intervalRow > intervalRow) {
                intervalRow = facts.intervalRow;
                asset.interval = parseInterval(facts.interval).value_or(DefaultInterval);
            }
            // The latest pass counts even when it was made on a card that had the tag before.
            if (facts.lastPass && (!asset.lastPassUtc || *facts.lastPass > *asset.lastPassUtc))
                asset.lastPassUtc = facts.lastPass;
            // Event numbers belong to a card, so between cards the verdicts are compared by time.
            if (!facts.lastVerdict.empty() && facts.lastVerdictUtc >= asset.lastVerdictUtc) {
                asset.lastVerdict = facts.lastVerdict;
                asset.lastTraceability = facts.lastTraceability;
                asset.lastVerdictUtc = facts.lastVerdictUtc;
            }
            if (!facts.lastOut.empty() && facts.lastOutUtc >= lastOutUtc) {
                lastOut = facts.lastOut;
                lastOutUtc = facts.lastOutUtc;
            }
        }
        // The due date runs from the last full traceable pass; without one there is nothing to add
        // the interval to.
        if (asset.lastPassUtc)
            asset.due = addInterval(*asset.lastPassUtc, asset.interval);
        // A card found out of its limits is not good until it passes again, whatever its
        // interval says (and a run stopped since decides nothing); its certificate said so too.
        if (!lastOut.empty() && lastOutUtc > asset.lastPassUtc.value_or("")) {
            // A pass on 2026-03-01 and a fail on 2026-05-10 make the asset due on 2026-05-10, even
            // with a yearly interval. A pass that was not fully traceable does not end this, since
            // lastPassUtc leaves it out.
            asset.outOfLimits = lastOut;
            asset.due = lastOutUtc.substr(0, 10);
        }
        result.push_back(std::move(asset));
    }
    // Earliest due date first; station, base and device settle ties, so that the list comes out in
    // the same order each time.
    std::sort(result.begin(), result.end(), [](const Asset &a, const Asset &b) {
        return std::tie(a.due, a.card.key.station, a.card.key.ioBase, a.card.key.deviceId) <
               std::tie(b.due, b.card.key.station, b.card.key.ioBase, b.card.key.deviceId);
    });
    return result;
}

Asset findAsset(Store &store, const std::string &name)
{
    // An exact tag wins over a reading as a base. The list is this function's own, so the asset
    // found can be moved out of it.
    std::vector<Asset> all = assets(store);
    for (Asset &asset : all)
        if (!asset.tag.empty() && asset.tag == name)
            return std::move(asset);
    // "bench-2/E800" splits into the station bench-2 and the base E800; without a slash this
    // station is meant.
    const auto slash = name.rfind('/');
    const std::string station = slash == std::string::npos ? thisStation() : name.substr(0, slash);
    const std::string baseText = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto base = cardmodel::parseBase(baseText);
    if (!base)
        throw StoreError("no card has the asset tag " + name + " (a card's base is written E800, or bench-2/E800 on "
                         "another station)");
    // Only the card an asset is on now is compared, not its earlier ones. Base and station do not
    // settle the device, so there can be several matches.
    std::vector<Asset *> found;
    for (Asset &asset : all)
        if (asset.card.key.station == station && asset.card.key.ioBase == *base)
            found.push_back(&asset);
    if (found.empty())
        throw StoreError("the records store has no card at " + cardmodel::hexText(*base) + " on " + station);
    if (found.size() > 1)
        throw StoreError("the records store has cards of several devices at " + cardmodel::hexText(*base) + " on " +
                         station + "; name the card by its asset tag");
    return std::move(*found.front());
}

std::vector<Event> assetEvents(Store &store, const Asset &asset)
{
    std::vector<Event> all;
    // Each card's list is appended in reverse, and the stable sort by time then keeps that
    // reversed order among events of equal time.
    for (const CardKey &key : asset.keys) {
        std::vector<Event> events = store.events(key);
        all.insert(all.end(), std::make_move_iterator(events.rbegin()), std::make_move_iterator(events.rend()));
    }
    std::stable_sort(all.begin(), all.end(), [](const Event &a, const Event &b) { return a.timeUtc < b.timeUtc; });
    return all;
}

std::string eventName(const CardKey &card, long number)
{
    // Base 0xE800 and event 12 give "E800:12" on the card's own station and "bench-2/E800:12" when
    // the card is on bench-2 and read elsewhere.
    return (card.station == thisStation() ? std::string() : card.station + "/") + cardmodel::hexText(card.ioBase) + ":" +
           std::to_string(number);
}

EventRef findEvent(Store &store, const std::string &name)
{
    const auto colon = name.rfind(':');
    const std::string number = colon == std::string::npos ? std::string() : name.substr(colon + 1);
    // Nine digits at most keep std::stol in range even where long has 32 bits: 999999999 is below
    // 2147483647. Refusing a leading zero rules out event 0 and second spellings such as 012.
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos ||
        number.front() == '0')
        throw StoreError(name + " names no event: write CARD:N, e.g. E800:12 or ASSET-TAG:12");
    // The number counts on the card that the asset is on now. A name without a colon has been
    // refused above, so colon is a real position here.
    const EventRef ref{findAsset(store, name.substr(0, colon)).card.key, std::stol(number)};
    if (!store.event(ref))
        throw StoreError("the card " + cardText(ref.card) + " has no event " + number);
    return ref;
}

// Needs both the time the event began and the hash of its settle step; an event lacking either has
// no seal.
std::optional<autocal::EventSeal> eventSeal(Store &store, const EventRef &event)
{
    QSqlQuery query = store.connection().run(
        QStringLiteral("SELECT e.step, e.time_utc, e.hash FROM events e JOIN cards c ON c.card_id = e.card_id "
                       "WHERE c.station = ? AND c.device_id = ? AND c.io_base = ? AND e.event = ? "
                       "AND e.step IN ('begin', 'settle')"),
        {QString::fromStdString(event.card.station), qlonglong(event.card.deviceId), qlonglong(event.card.ioBase),
         qlonglong(event.number)});
    std::string start, settleHash;
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("begin"))
            start = query.value(1).toString().toStdString();
        else
            settleHash = query.value(2).toString().toStdString();
    }
    if (start.empty() || settleHash.empty())
        return std::nullopt;
    // The interval is the asset's present one, not the one in force when the event ran. The
    // default stays when no asset lists the card.
    Interval interval = DefaultInterval;
    // Searches an asset's earlier cards too, so an event made before the tag moved is sealed with
    // that asset's interval.
    for (const Asset &asset : assets(store))
        if (std::find(asset.keys.begin(), asset.keys.end(), event.card) != asset.keys.end())
            interval = asset.interval;
    // With its station always: a certificate is read away from the station that made it.
    return autocal::EventSeal{event.card.station + "/" + cardmodel::hexText(event.card.ioBase) + ":" +
                                  std::to_string(event.number),
                              settleHash, addInterval(start, interval)};
}

// Puts the tag on the card. Taking it from another card needs move, and giving up a different tag
// of this card needs replace; otherwise an error names the obstacle and nothing is kept.
TagChange assignTag(Store &store, const CardInfo &card, const std::string &tag, bool move, bool replace)
{
    Connection &connection = store.connection();
    connection.beginWriting();
    try {
        // Where the tag is now is read by one writer of the register at a time.
        lockRegister(connection);
        // Adds a card the store does not know yet, within this transaction, so a refused tag
        // leaves no new card behind.
        const qlonglong id = cardRow(connection, card);
        TagChange change;
        if (const auto own = newestTagOf(connection, id))
            change.previousTag = own->second;
        // Finds the card the tag was put on last. If that card was tagged A-1 and later A-2, its
        // newest tag is A-2 and A-1 is free to take without move.
        QSqlQuery holder = connection.run(
            QStringLiteral("SELECT t.card_id, c.station, c.device_id, c.io_base FROM card_tags t JOIN cards c "
                           "ON c.card_id = t.card_id WHERE t.tag = ? ORDER BY t.tag_id DESC LIMIT 1"),
            {QString::fromStdString(tag)});
        if (holder.next()) {
            const qlonglong other = holder.value(0).toLongLong();
            const auto otherTag = newestTagOf(connection, other);
            // The tag is held by the card it was put on last, unless that card has another since.
            if (otherTag && otherTag->second == tag) {
                // The card has the tag already, so no row is appended and the caller is told
                // through unchanged.
                if (other == id) {
                    connection.rollback();
                    change.unchanged = true;
                    return change;
                }
                const CardKey otherKey = keyOf(holder, 1);
                // The error hands over the holder's key as well as the message, so a caller can
                // tell which card it is.
                if (!move)
                    throw TagTakenError("the asset tag " + tag + " is on the card " + cardText(otherKey) +
                                        "; when that card was moved here, add --move",
                                        otherKey);
                change.movedFrom = otherKey;
            }
        }
        // A tag that went from this card to another and now comes back equals previousTag: that
        // takes move but not replace.
        if (!replace && !change.previousTag.empty() && change.previousTag != tag)
            throw CardTaggedError("the card " + cardText(card.key) + " has the asset tag " + change.previousTag,
                                  change.previousTag);
        // The former holder gets no row. Its newest tag stays this one, which is how assets()
        // joins both cards, and the higher tag_id here makes this card the current one.
        appendRegisterRow(connection, "card_tags",
                          {{"card_id", id},
                           {"tag", QString::fromStdString(tag)},
                           {"time_utc", QString::fromStdString(utcNow())},
                           {"station", QString::fromStdString(thisStation())}});
        connection.commit();
        return change;
    } catch (...) {
        // Also reached by the two refusals above.
        connection.rollback();
        throw;
    }
}

void setInterval(Store &store, const Asset &asset, Interval interval)
{
    // Filed under the asset's current card. As the newest interval row among the asset's cards it
    // overrides those set on earlier ones, and the older rows stay.
    appendOneRegisterRow(store.connection(), "card_intervals",
                         {{"card_id", asset.cardId},
                          {"calibration_interval", QString::fromStdString(intervalText(interval))},
                          {"time_utc", QString::fromStdString(utcNow())},
                          {"station", QString::fromStdString(thisStation())}});
}

} // namespace records
