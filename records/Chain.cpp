/*
 * Makes the hash that ties a card's rows together and checks a whole chain of them.
 * canonicalContent turns a row into fixed bytes, the previous row's hash among them, and rowHash
 * digests those. auditChain carries just the row before and the highest event begun from row to
 * row, so it needs one card's rows in sequence order. A problem becomes a finding and the walk
 * goes on.
 */
#include "Chain.h"

#include "HexText.h"

#include <QCryptographicHash>

#include <array>

namespace records {
namespace {

// Indexed by the Step value, so the order must follow that enum; the names are hashed too, so
// renaming one would invalidate stored hashes.
constexpr std::array<const char *, 4> StepNames{"begin", "as-left", "settle", "record"};

} // namespace

void addCanonicalField(std::string &content, const char *name, const std::optional<std::string> &value)
{
    content += name;
    content += ' ';
    // The length lets a value contain newlines or text that looks like a field: station bench-1
    // gives "station 7:bench-1", an empty value "0:", a missing one "-".
    if (value) {
        content += std::to_string(value->size());
        content += ':';
        content += *value;
    } else {
        content += '-';
    }
    content += '\n';
}

std::string sha256Text(const std::string &bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

namespace {

std::optional<std::string> present(const std::string &value)
{
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
}

std::string rowText(const Row &row)
{
    return "row " + std::to_string(row.sequence) + " (event " + std::to_string(row.event) + ", " + stepText(row.step) + ")";
}

} // namespace

std::string stepText(Step step)
{
    return StepNames[static_cast<size_t>(step)];
}

std::optional<Step> parseStep(const std::string &text)
{
    for (size_t i = 0; i < StepNames.size(); ++i)
        if (text == StepNames[i])
            return static_cast<Step>(i);
    return std::nullopt;
}

std::string canonicalContent(const Row &row)
{
    // Changing this line, a field's name or the order would make hashes already stored fail to
    // match. The row's own hash is not part of the content.
    std::string content = "kordel-records-row 1\n";
    addCanonicalField(content, "station", row.card.station);
    addCanonicalField(content, "device", cardmodel::hexText(row.card.deviceId));
    addCanonicalField(content, "base", cardmodel::hexText(row.card.ioBase));
    addCanonicalField(content, "sequence", std::to_string(row.sequence));
    addCanonicalField(content, "event", std::to_string(row.event));
    addCanonicalField(content, "step", stepText(row.step));
    addCanonicalField(content, "kind", present(row.kind));
    addCanonicalField(content, "time", row.timeUtc);
    addCanonicalField(content, "writer-station", row.station);
    addCanonicalField(content, "writer", row.writer);
    addCanonicalField(content, "record", row.recordJson);
    addCanonicalField(content, "as-found", row.asFound);
    addCanonicalField(content, "as-left", row.asLeft);
    addCanonicalField(content, "certificate", row.certificate);
    addCanonicalField(content, "previous", present(row.previousHash));
    return content;
}

std::string rowHash(const Row &row)
{
    return sha256Text(canonicalContent(row));
}

std::vector<Finding> auditChain(const std::vector<Row> &rows)
{
    std::vector<Finding> findings;
    const Row *before = nullptr;
    long events = 0;
    for (const Row &row : rows) {
        const auto find = [&](const std::string &what) {
            findings.push_back({row.card, {}, row.sequence, row.event, rowText(row) + " " + what});
        };
        if (rowHash(row) != row.hash)
            find("was changed: its content does not match its hash");
        // After row 3 the expected number is 4: row 6 reports rows 4 to 5 removed, row 5 just row
        // 4. The previous hash is compared only when the number fits, so a gap is not reported
        // twice.
        const long expected = before ? before->sequence + 1 : 1;
        if (row.sequence > expected)
            find((before ? "follows row " + std::to_string(before->sequence) : std::string("is the card's first row")) + ": " +
                 (row.sequence - 1 > expected ? "rows " + std::to_string(expected) + " to " + std::to_string(row.sequence - 1) +
                                                    " were removed"
                                              : "row " + std::to_string(expected) + " was removed"));
        else if (row.sequence < expected)
            find("repeats an earlier sequence number: it was inserted");
        else if (row.previousHash != (before ? before->hash : std::string()))
            find(before ? "is not chained to row " + std::to_string(before->sequence) +
                              ": a row between them was removed or inserted, or row " + std::to_string(before->sequence) +
                              " was replaced"
                        : "claims a row before it, but none is there: earlier rows were removed");
        if (row.step == Step::Begin) {
            if (row.event != events + 1)
                find("begins event " + std::to_string(row.event) + " where event " + std::to_string(events + 1) +
                     " was due: events were removed or inserted");
            // Keeping the highest number means a jump from event 2 to 5 is reported once, with 6
            // due next; other steps may belong to an event from 1 up to it.
            events = std::max(events, row.event);
        } else if (row.event < 1 || row.event > events) {
            find("belongs to event " + std::to_string(row.event) + ", which has not begun before it");
        }
        // The next row is compared with this row's stored hash, not a recomputed one, so changed
        // content is reported on its own row only.
        before = &row;
    }
    return findings;
}

std::string cardText(const CardKey &card)
{
    return cardmodel::hexText(card.ioBase) + " (device " + cardmodel::hexText(card.deviceId) + ") on " + card.station;
}

} // namespace records
