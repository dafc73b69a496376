// The hash chain without a database: the documented content of a row, and what auditChain
// names when rows are changed, removed, inserted or reordered.
#include "Chain.h"

#include <gtest/gtest.h>

#include <functional>

using namespace records;

namespace {

Row sampleRow()
{
    Row row;
    row.card = {"bench-2", 0x48F0, 0xE800};
    row.sequence = 2;
    row.event = 1;
    row.step = Step::AsLeft;
    row.timeUtc = "2026-12-16T07:01:02Z";
    row.station = "bench-2";
    // The line break inside the value shows that a field's end is known from its length and not
    // from the next newline.
    row.asLeft = std::string("a\nb");
    row.previousHash = "abc";
    return row;
}

// A well-formed chain: event 1 begins, keeps its block, settles; event 2 begins and settles.
std::vector<Row> chain()
{
    const std::vector<std::pair<long, Step>> steps{
        {1, Step::Begin}, {1, Step::AsLeft}, {1, Step::Settle}, {2, Step::Begin}, {2, Step::Settle}};
    std::vector<Row> rows;
    for (const auto &[event, step] : steps) {
        Row row = sampleRow();
        // Numbers run from 1 without a gap, here 1 to 5, across both events.
        row.sequence = static_cast<long>(rows.size()) + 1;
        row.event = event;
        row.step = step;
        row.kind = step == Step::Begin ? "auto" : "";
        // Drops the block that came with sampleRow(), so in this chain even the as-left row
        // carries none.
        row.asLeft.reset();
        // The block is filled with the row's own number, 1 or 4, so the two begin rows differ in
        // content too.
        if (step == Step::Begin)
            row.asFound = std::string(256, char(row.sequence));
        // The link has to be set before the hash is taken, because the hash covers it. The first
        // row has nothing before it and holds an empty link.
        row.previousHash = rows.empty() ? "" : rows.back().hash;
        row.hash = rowHash(row);
        rows.push_back(row);
    }
    return rows;
}

// Links and hashes the rows anew from index from onwards. It goes forward because each row needs
// the finished hash of the one before; rows ahead of from are taken as they are.
void rehash(std::vector<Row> &rows, size_t from)
{
    for (size_t i = from; i < rows.size(); ++i) {
        rows[i].previousHash = i ? rows[i - 1].hash : "";
        rows[i].hash = rowHash(rows[i]);
    }
}

} // namespace

TEST(Chain, ContentIsTheDocumentedTextAndItsSha256)
{
    // Each field is a name, the value's length in bytes, a colon and the value, or a dash if
    // absent: the three bytes a, newline, b give "3:a\nb". The row's own hash is not part of the
    // text, but the previous one is, which is what chains the rows.
    EXPECT_EQ(canonicalContent(sampleRow()), "kordel-records-row 1\n"
                                             "station 7:bench-2\n"
                                             "device 4:48F0\n"
                                             "base 4:E800\n"
                                             "sequence 1:2\n"
                                             "event 1:1\n"
                                             "step 7:as-left\n"
                                             "kind -\n"
                                             "time 20:2026-12-16T07:01:02Z\n"
                                             "writer-station 7:bench-2\n"
                                             "writer -\n"
                                             "record -\n"
                                             "as-found -\n"
                                             "as-left 3:a\nb\n"
                                             "certificate -\n"
                                             "previous 3:abc\n");
    // Taken with sha256sum over the text above.
    EXPECT_EQ(rowHash(sampleRow()), "cb241eb35ae3ef5121bfd4ac0a2f52b8dd5b7d2ac1271f826d075b72faa5691f");
}

TEST(Chain, EmptyAndAbsentFieldsHashApart)
{
    // The two rows differ only in recordJson, present but empty here and absent in the sample.
    Row empty = sampleRow();
    empty.recordJson = std::string();
    EXPECT_NE(rowHash(empty), rowHash(sampleRow()));
}

struct ChainTampering {
    const char *name;
    std::function<void(std::vector<Row> &)> change;
    std::vector<long> named; // sequence numbers of the rows audit names
    const char *says;        // in the first finding
};

// Gtest finds this by the argument's type, so it must stay in the same namespace as
// ChainTampering. Without it a failing case would be printed as raw bytes.
void PrintTo(const ChainTampering &tampering, std::ostream *out)
{
    *out << tampering.name;
}

class ChainAudit : public ::testing::TestWithParam<ChainTampering> {};

TEST_P(ChainAudit, NamesTheRowsWhereTheChainBreaks)
{
    std::vector<Row> rows = chain();
    // The chain must pass before the change, or the findings could not be put down to it.
    ASSERT_TRUE(auditChain(rows).empty());
    GetParam().change(rows);
    const auto findings = auditChain(rows);
    // Kept in the order found and with repeats, so a row with two findings must be listed twice in
    // named.
    std::vector<long> named;
    for (const auto &finding : findings)
        named.push_back(finding.sequence);
    EXPECT_EQ(named, GetParam().named);
    ASSERT_FALSE(findings.empty());
    EXPECT_NE(findings.front().what.find(GetParam().says), std::string::npos) << findings.front().what;
}

// A row changed without a new hash is named itself, while the next row still holds the stored hash
// and passes. Once row 2 is rehashed it agrees with itself, and row 3, still holding the old hash,
// is named instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainAudit,
    ::testing::Values(
        ChainTampering{"Changed", [](auto &rows) { rows[1].asLeft = std::string(256, 'x'); }, {2}, "row 2 (event 1, as-left) was changed"},
        ChainTampering{"ChangedAndRehashed", [](auto &rows) { rows[1].timeUtc = "2020-01-01T00:00:00Z"; rows[1].hash = rowHash(rows[1]); },
                  {3}, "row 3 (event 1, settle) is not chained to row 2"},
        ChainTampering{"Removed", [](auto &rows) { rows.erase(rows.begin() + 2); }, {4}, "follows row 2: row 3 was removed"},
        ChainTampering{"RemovedAndRenumbered",
                  [](auto &rows) {
                      // Rows are renumbered and rehashed here but not linked again. New row 2
                      // still points to the erased row, and rows 3 and 4 hold the hashes their
                      // predecessors had before renumbering, so all three are named.
                      rows.erase(rows.begin() + 1);
                      for (size_t i = 1; i < rows.size(); ++i) {
                          rows[i].sequence = static_cast<long>(i) + 1;
                          rows[i].hash = rowHash(rows[i]);
                      }
                  },
                  {2, 3, 4}, "row 2 (event 1, settle) is not chained to row 1"},
        ChainTampering{"FirstRowsRemoved", [](auto &rows) { rows.erase(rows.begin(), rows.begin() + 3); }, {4, 4},
                  "is the card's first row: rows 1 to 3 were removed"},
        ChainTampering{"EventRemovedWholly",
                  [](auto &rows) {
                      rows.erase(rows.begin(), rows.begin() + 3);
                      for (size_t i = 0; i < rows.size(); ++i)
                          rows[i].sequence = static_cast<long>(i) + 1;
                      // Comes after the renumbering, since the sequence number is hashed. Links
                      // and hashes are then right throughout, and only the event number, 2 where
                      // the first event is due, gives the removal away.
                      rehash(rows, 0);
                  },
                  {1}, "begins event 2 where event 1 was due"},
        ChainTampering{"Inserted",
                  [](auto &rows) {
                      // Index 3 is row 4, which begins event 2. Its copy is numbered 6 and
                      // properly linked to row 5, so numbers and hashes hold; what is wrong is a
                      // second beginning of event 2 where event 3 is due.
                      Row copy = rows[3];
                      copy.sequence = 6;
                      copy.previousHash = rows[4].hash;
                      copy.hash = rowHash(copy);
                      rows.push_back(copy);
                  },
                  {6}, "begins event 2 where event 3 was due"}),
    [](const auto &info) { return std::string(info.param.name); });
