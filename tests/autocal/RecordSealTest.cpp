// The records store's seal on a record: what record.json keeps of it, how writeRecord asks the
// history's hook for it, and the rule for the due date.
#include "PdfText.h"
#include "Record.h"
#include "RecordSeal.h"
#include "SampleRuns.h"
#include "TempHistory.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace fs = std::filesystem;

using sample::Card;
using sample::parsed;

namespace {

using Records = TempHistory;

} // namespace

// The store's seal goes through the record in each of its forms; a format 2 record from before
// the store sealed events has none, and neither has a run printed without its record.
TEST(RecordJson, KeepsTheStoreSealOrItsAbsence)
{
    const std::optional<autocal::StoreSeal> seals[] = {
        autocal::StoreSeal{"bench-1/E800:12", sample::SettleHash, "2027-12-16"},
        autocal::StoreSeal{"bench-1/E800:12", sample::SettleHash, ""},
        autocal::StoreSeal{},
        std::nullopt,
    };
    for (const auto &seal : seals) {
        auto record = sample::passedRun();
        record.info.store = seal;
        const std::string json = autocal::recordJson(record.result, record.info);
        EXPECT_EQ(autocal::parseRecordJson(json).info.store, seal) << json.substr(json.find("\"store\""));
    }
    const auto record = sample::passedRun();
    QJsonObject earlier = parsed(autocal::recordJson(record.result, record.info));
    earlier.remove("store");
    EXPECT_FALSE(autocal::parseRecordJson(QJsonDocument(earlier).toJson().toStdString()).info.store);
}

// writeRecord asks the history's hook for the settled event's seal and keeps it in the record
// and on the certificate; the due date only for a run that passed.
TEST_F(Records, WriteRecordSealsTheRecordWithTheStoresAnswer)
{
    const autocal::EventSeal answer{"bench-1/E800:3", sample::SettleHash, "2027-06-16"};
    struct Case {
        const char *name;
        autocal::Record record;
        std::optional<autocal::EventSeal> answer;
        autocal::StoreSeal kept;
    };
    const Case cases[] = {
        {"passed", sample::passedRun(), answer, {answer.event, answer.settleHash, answer.dueIfPassed}},
        {"failed", sample::failedRun(), answer, {answer.event, answer.settleHash, ""}},
        {"store not reached", sample::passedRun(), std::nullopt, {}},
        {"passed on three channels", sample::partialRun(), answer, {answer.event, answer.settleHash, ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fs::path> asked;
        autocal::setHistoryHook({{}, [&](const autocal::HistoryEntry &entry) {
                                     asked.push_back(entry.folder);
                                     return c.answer;
                                 }});
        const auto entry = autocal::beginEntry(Card, autocal::EntryKind::Auto, c.record.result.asFound);
        autocal::settleEntry(entry);
        const autocal::RecordInfo written = autocal::writeRecord(entry, c.record.result, c.record.info);
        autocal::setHistoryHook({});
        EXPECT_EQ(asked, std::vector<fs::path>{entry.folder});
        EXPECT_EQ(written.store, c.kept);
        EXPECT_EQ(autocal::readRecord(entry.folder / "record.json").info.store, c.kept);
    }
}

// The register counts only full traceable passes, so only they carry a due date; an unreached
// store leaves nothing to print but that it was not reached.
TEST(RecordSeal, KeepsTheDueDateOnlyForARunThatPassed)
{
    const autocal::EventSeal answer{"bench-2/E800:4", sample::SettleHash, "2027-06-16"};
    const autocal::Traceability full{false, 16, true, ""};
    for (const auto verdict : {autocal::Verdict::Pass, autocal::Verdict::Fail, autocal::Verdict::Indeterminate,
                               autocal::Verdict::NotRun}) {
        const autocal::StoreSeal seal = autocal::storeSeal(answer, autocal::renewsDue(verdict, full));
        EXPECT_EQ(seal, (autocal::StoreSeal{answer.event, answer.settleHash,
                                            verdict == autocal::Verdict::Pass ? answer.dueIfPassed : ""}));
        EXPECT_EQ(autocal::nextDueText(seal, verdict, full).rfind("now: ", 0) == 0, verdict != autocal::Verdict::Pass);
        const autocal::StoreSeal unreached = autocal::storeSeal(std::nullopt, autocal::renewsDue(verdict, full));
        EXPECT_FALSE(unreached.reached());
        EXPECT_EQ(unreached.nextDue, "");
        EXPECT_FALSE(contains(autocal::storeSealText(unreached), "SHA-256"));
    }
}
