// The registry of reference meters: the typed fields on tables of good and bad input, the match
// by the serial of an *IDN? answer, and the registry file read with the history's care.
#include "Standards.h"
#include "StandardsFile.h"
#include "TempHistory.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace autocal;

namespace {

struct DateCase {
    const char *text;
    // No value means the text must be refused.
    std::optional<Date> date;
};

class Dates : public ::testing::TestWithParam<DateCase> {};

TEST_P(Dates, AreReadStrictly)
{
    EXPECT_EQ(parseDate(GetParam().text), GetParam().date);
    // Writing an accepted date back must give the very same text, so a parser that tolerated
    // another spelling would be caught here.
    if (GetParam().date) {
        EXPECT_EQ(dateText(*GetParam().date), GetParam().text);
    }
}

// The leap-year rows cover the century rule: 2000 divides by 400 and has a 29 February, 2100
// divides by 100 but not by 400 and has none. The one-digit month, the trailing blank and the plus
// sign are texts a lenient number parser would let through.
INSTANTIATE_TEST_SUITE_P(
    Table, Dates,
    ::testing::Values(DateCase{"2026-12-16", Date{2026, 12, 16}}, DateCase{"2024-02-29", Date{2024, 2, 29}},
                      DateCase{"2000-02-29", Date{2000, 2, 29}}, DateCase{"2100-02-29", std::nullopt},
                      DateCase{"2026-02-29", std::nullopt}, DateCase{"2026-04-31", std::nullopt},
                      DateCase{"2026-13-01", std::nullopt}, DateCase{"2026-00-10", std::nullopt},
                      DateCase{"2026-12-00", std::nullopt}, DateCase{"2026-1-16", std::nullopt},
                      DateCase{"16.12.2026", std::nullopt}, DateCase{"2026-12-16 ", std::nullopt},
                      DateCase{"+026-12-16", std::nullopt}, DateCase{"", std::nullopt}));

struct AccuracyCase {
    const char *text;
    std::optional<Accuracy> accuracy; // nothing: refused
    // Stays empty for refused texts, where the test returns before comparing it.
    const char *canonical = "";       // as accuracyText writes it back
};

class Accuracies : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P(Accuracies, AreReadAndWrittenBack)
{
    const AccuracyCase &c = GetParam();
    if (!c.accuracy) {
        try {
            parseAccuracy(c.text);
            // Records the failure without throwing, so the handler below does not mistake it for a
            // refusal.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const StandardError &error) {
            // The message must quote the text as it was typed, for example "accuracy RES:10=35+5",
            // so that the user can tell which of several entries is meant.
            EXPECT_NE(std::string(error.what()).find(std::string("accuracy ") + c.text), std::string::npos)
                << error.what();
        }
        return;
    }
    const Accuracy accuracy = parseAccuracy(c.text);
    EXPECT_EQ(accuracy, *c.accuracy);
    EXPECT_EQ(accuracyText(accuracy), c.canonical);
}

// Accepted texts may have the function in lower case or a range without its leading zero; they are
// written back as CURR and 0.1. The refused ones each break one rule: an unknown function, a
// missing separator or figure, a zero or negative range, a negative figure, a third figure, an
// exponent, or 2000000 ppm, which would be twice the reading.
INSTANTIATE_TEST_SUITE_P(
    Table, Accuracies,
    ::testing::Values(AccuracyCase{"VOLT:10=35+5", Accuracy{"VOLT", 10, 35, 5}, "VOLT:10=35+5"},
                      AccuracyCase{"curr:0.1=500+60", Accuracy{"CURR", 0.1, 500, 60}, "CURR:0.1=500+60"},
                      AccuracyCase{"VOLT:.1=0.5+0", Accuracy{"VOLT", 0.1, 0.5, 0}, "VOLT:0.1=0.5+0"},
                      AccuracyCase{"RES:10=35+5", std::nullopt}, AccuracyCase{"VOLT10=35+5", std::nullopt},
                      AccuracyCase{"VOLT:10=35", std::nullopt}, AccuracyCase{"VOLT:0=35+5", std::nullopt},
                      AccuracyCase{"VOLT:-10=35+5", std::nullopt}, AccuracyCase{"VOLT:10=-35+5", std::nullopt},
                      AccuracyCase{"VOLT:10=35+5+1", std::nullopt}, AccuracyCase{"VOLT:1e1=35+5", std::nullopt},
                      AccuracyCase{"VOLT:10=2000000+5", std::nullopt}, AccuracyCase{"VOLT:10=+5", std::nullopt},
                      AccuracyCase{"", std::nullopt}));

// Valid in every field, so when a case changes one field and is refused, that change is the
// reason.
StandardText goodText()
{
    return {"MY12345", "LAB-2026-0042", "2026-01-10", "2027-01-10", {"VOLT:10=35+5", "CURR:0.1=500+60"}};
}

struct StandardCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold no
    // spaces or punctuation.
    const char *name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(StandardText &);
    const char *problem; // part of the message; empty: taken
};

class Standards : public ::testing::TestWithParam<StandardCase> {};

TEST_P(Standards, AreCheckedFieldByField)
{
    // A fresh copy for each case, so no change carries over into the next.
    StandardText text = goodText();
    GetParam().change(text);
    if (!*GetParam().problem) {
        EXPECT_NO_THROW(makeStandard(text));
        return;
    }
    try {
        makeStandard(text);
        ADD_FAILURE() << "taken";
    } catch (const StandardError &error) {
        // Part of the message is compared, which lets a case check that the right field is blamed
        // without fixing the whole wording.
        EXPECT_NE(std::string(error.what()).find(GetParam().problem), std::string::npos) << error.what();
    }
}

// Three limits are easy to miss. The due date must be later than the calibration date, so the same
// day is refused. Ranges are compared by value after reading, so "volt:10.0" repeats VOLT:10 even
// with other figures. The same number under CURR is a different range and is accepted. The empty
// serial leaves two blanks in a row in its message.
INSTANTIATE_TEST_SUITE_P(
    Table, Standards,
    ::testing::Values(
        StandardCase{"Good", [](StandardText &) {}, ""},
        StandardCase{"SerialWithSigns", [](StandardText &t) { t.serial = "MY-123/4_a"; }, ""},
        StandardCase{"SerialWithComma", [](StandardText &t) { t.serial = "MY,1"; }, "serial MY,1 is not"},
        StandardCase{"SerialWithSpace", [](StandardText &t) { t.serial = "MY 1"; }, "serial MY 1 is not"},
        StandardCase{"SerialEmpty", [](StandardText &t) { t.serial = ""; }, "serial  is not"},
        StandardCase{"SerialTooLong", [](StandardText &t) { t.serial = std::string(41, 'A'); }, "is not a serial"},
        StandardCase{"CertificateBlank", [](StandardText &t) { t.certificate = "  "; }, "certificate number"},
        StandardCase{"CertificateControl", [](StandardText &t) { t.certificate = "A\nB"; }, "control characters"},
        StandardCase{"BadCalibrated", [](StandardText &t) { t.calibrated = "2026-02-30"; },
                     "calibration date 2026-02-30 is not a date"},
        StandardCase{"BadDue", [](StandardText &t) { t.due = "next year"; }, "due date next year is not a date"},
        StandardCase{"DueBeforeCalibrated", [](StandardText &t) { t.due = "2025-12-31"; },
                     "due date 2025-12-31 is not after the calibration date 2026-01-10"},
        StandardCase{"DueOnCalibrated", [](StandardText &t) { t.due = t.calibrated; }, "is not after"},
        StandardCase{"NoAccuracy", [](StandardText &t) { t.accuracy.clear(); }, "no accuracy given"},
        StandardCase{"UnknownFunction", [](StandardText &t) { t.accuracy.push_back("OHM:100=10+1"); },
                     "unknown function"},
        StandardCase{"SameRangeTwice", [](StandardText &t) { t.accuracy.push_back("volt:10.0=40+5"); },
                     "accuracy for VOLT:10 given twice"},
        StandardCase{"SameRangeOtherFunction", [](StandardText &t) { t.accuracy.push_back("CURR:10=40+5"); }, "" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Registry, AddsFindsAndRemovesBySerialWhateverItsCase)
{
    std::vector<Standard> standards;
    addStandard(standards, makeStandard(goodText()));
    StandardText other = goodText();
    other.serial = "my12345";
    // A serial that differs from a registered one only in case is the same meter. The refused
    // entry must leave the list unchanged, which the count of one after the later removal
    // confirms.
    EXPECT_THROW(addStandard(standards, makeStandard(other)), StandardError);
    other.serial = "MY99";
    addStandard(standards, makeStandard(other));
    ASSERT_NE(findStandard(standards, "my99"), nullptr);
    // The entry keeps the spelling it was registered with, whatever spelling it was looked up by.
    EXPECT_EQ(findStandard(standards, "my99")->serial, "MY99");
    // The start of the registered MY12345 is not a match: serials are compared whole.
    EXPECT_EQ(findStandard(standards, "MY1234"), nullptr);
    removeStandard(standards, "my12345");
    ASSERT_EQ(standards.size(), 1u);
    // Removing a serial that is no longer there is an error, so a mistyped one does not pass
    // unnoticed.
    EXPECT_THROW(removeStandard(standards, "MY12345"), StandardError);
}

struct IdentityCase {
    const char *identity;
    const char *serial;
};

class Identities : public ::testing::TestWithParam<IdentityCase> {};

// Fields are separated by commas and blanks around the serial are dropped. An answer with fewer
// than three fields, or with an empty third one, gives an empty serial instead of an error.
TEST_P(Identities, GiveTheirThirdFieldAsSerial)
{
    EXPECT_EQ(serialFromIdentity(GetParam().identity), GetParam().serial);
}

INSTANTIATE_TEST_SUITE_P(Table, Identities,
                         ::testing::Values(IdentityCase{"Maker,Model 34,MY12345,A.02.14", "MY12345"},
                                           IdentityCase{"Maker, Model, MY12345 , 1.0", "MY12345"},
                                           IdentityCase{"Maker,Model,MY12345", "MY12345"},
                                           IdentityCase{"Maker,Model", ""}, IdentityCase{"manual entry", ""},
                                           IdentityCase{"Maker,Model,,1.0", ""}));

TEST(Standing, MatchesBySerialAndTellsOverdueAndTraceable)
{
    const std::vector<Standard> standards{makeStandard(goodText())}; // due 2027-01-10
    // The serial is in lower case while the registry has MY12345, so the match must ignore case
    // here as well.
    const std::string identity = "Maker,Model,my12345,1.0";

    // The day is passed in rather than taken from the clock, so the outcome does not depend on
    // when the test runs.
    const MeterStanding inDate = meterStanding(identity, standards, {2027, 1, 10});
    ASSERT_TRUE(inDate.standard);
    EXPECT_EQ(inDate.standard->certificate, "LAB-2026-0042");
    EXPECT_FALSE(inDate.overdue); // due on the day: still in date
    EXPECT_TRUE(inDate.traceable);
    // The text shows the serial as the meter answered it, not as it was registered.
    EXPECT_EQ(standingText(inDate), "SN my12345, certificate LAB-2026-0042, due 2027-01-10");

    // One day past the due date is enough to make the meter overdue, and its results then no
    // longer count as traceable.
    const MeterStanding late = meterStanding(identity, standards, {2027, 1, 11});
    EXPECT_TRUE(late.overdue);
    EXPECT_FALSE(late.traceable);
    // The caller passes the name of its own option, which ends up in the advice at the end of the
    // message.
    EXPECT_EQ(overdueRefusal(late, "--allow-overdue"),
              "the reference meter SN my12345 was due for calibration on 2027-01-10; use another or --allow-overdue");
    EXPECT_NE(standingText(late).find("calibration overdue"), std::string::npos);

    // This day lies before the registered meter's due date, so the missing registration alone
    // makes the results untraceable.
    const MeterStanding stranger = meterStanding("Maker,Model,OTHER1,1.0", standards, {2026, 6, 1});
    EXPECT_FALSE(stranger.standard);
    EXPECT_FALSE(stranger.traceable);
    EXPECT_EQ(standingText(stranger), "SN OTHER1, reference meter not registered: results not traceable");
    // A manual entry has no third field and so no serial, and must not match any registered meter.
    EXPECT_FALSE(meterStanding("manual entry", standards, {2026, 6, 1}).standard);
}

class RegistryFile : public TempHistory {
protected:
    void write(const std::string &text)
    {
        // An output stream does not create folders; without this the write would fail silently and
        // the test would read a missing file.
        std::filesystem::create_directories(standardsFile().parent_path());
        // The stream is a temporary: it closes at the end of the statement, so the text is on disk
        // before the next read. Opening it also empties the file, so one damaged text replaces
        // another.
        std::ofstream(standardsFile()) << text;
    }
    std::string readError()
    {
        try {
            readStandards();
        } catch (const std::runtime_error &error) {
            return error.what();
        }
        // Stands for a read without an error, so callers can compare it like a message.
        return "read";
    }
};

TEST_F(RegistryFile, KeepsWhatIsAddedAndRefusesWhatItDoesNotUnderstand)
{
    // A registry file that does not exist yet is an empty registry, not an error.
    EXPECT_TRUE(readStandards().empty());
    const Standard standard = makeStandard(goodText());
    // Nothing has made the folder at this point, so changeStandards has to create it along with
    // the file.
    changeStandards([&](std::vector<Standard> &standards) { addStandard(standards, standard); });
    EXPECT_EQ(standardsFile(), dataHome() / "kordel-cards" / "standards.json");
    EXPECT_EQ(readStandards(), std::vector<Standard>{standard});

    // A change that throws writes nothing.
    EXPECT_THROW(changeStandards([&](std::vector<Standard> &standards) { addStandard(standards, standard); }),
                 StandardError);
    EXPECT_EQ(readStandards().size(), 1u);

    const std::string good = standardsJson({standard});
    struct Damage {
        std::string text;
        const char *problem;
    };
    // The cases go from the outside in: the syntax, the format number, the required fields, then
    // the entries. A higher format number is refused even though the list itself could be read.
    // Faults inside an entry are reported with its position, as in standards[0].
    const Damage damages[] = {
        {"not json", "not a registry"},
        {R"({"format": 2, "standards": []})", "made by a newer program (registry format 2"},
        {R"({"standards": []})", "field format is missing"},
        {R"({"format": 1})", "field standards is missing"},
        {R"({"format": 1, "standards": [{"serial": "A1", "certificate": "C", "calibrated": "2026-01-01",
             "due": "2025-01-01", "accuracy": ["VOLT:10=35+5"]}]})",
         "standards[0]: due date 2025-01-01 is not after"},
        {R"({"format": 1, "standards": [{"serial": "A1", "certificate": "C", "calibrated": "2026-01-01",
             "due": "2027-01-01", "accuracy": "VOLT:10=35+5"}]})",
         "standards[0].accuracy is missing or not a list"},
        {"{\"format\": 1, \"standards\": [" + good.substr(0, 0) + "]}", ""},
    };
    for (const Damage &damage : damages) {
        write(damage.text);
        const std::string error = readError();
        if (!*damage.problem) {
            EXPECT_EQ(error, "read");
            continue;
        }
        // Whatever the damage, the message starts with the file's path, so the user knows which
        // file to mend.
        EXPECT_NE(error.find("the registry of reference meters " + standardsFile().string() + " is not used: "),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(damage.problem), std::string::npos) << error;
    }
    // Two entries for one meter: which certificate counts would be a guess.
    std::string twice = good;
    // The first bracket opens the list of standards; the bracket of the accuracy list comes later,
    // inside the entry.
    const auto list = twice.find('[') + 1;
    // Cuts out the single entry, from the first opening brace in the list to the last closing
    // brace before the final bracket. That works because good holds exactly one standard.
    const auto object = twice.substr(twice.find('{', list), twice.rfind('}', twice.rfind(']')) - twice.find('{', list) + 1);
    // Putting the copy and a comma in front gives valid JSON with the same entry twice, so the
    // refusal can only come from the repeated serial.
    twice.insert(list, object + ",");
    write(twice);
    EXPECT_NE(readError().find("is registered already"), std::string::npos) << twice;
}

TEST_F(RegistryFile, IsNotReadThroughALinkNorFromAFolderOthersCanWrite)
{
    const auto elsewhere = dataHome() / "elsewhere.json";
    // The file behind the link holds a valid registry, so a refusal is due to the link and not to
    // the content.
    std::ofstream(elsewhere) << standardsJson({makeStandard(goodText())});
    std::filesystem::create_directories(standardsFile().parent_path());
    std::filesystem::create_symlink(elsewhere, standardsFile());
    EXPECT_NE(readError().find("is a link"), std::string::npos) << readError();
    // Removes the link and not the file it points to. With no registry file left, the next check
    // depends on the folder alone.
    std::filesystem::remove(standardsFile());

    // Adding the one bit keeps the owner's own rights, so the folder stays usable and is refused
    // purely because others can write to it.
    std::filesystem::permissions(standardsFile().parent_path(), std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::add);
    EXPECT_NE(readError().find("can be written by other users"), std::string::npos) << readError();
    // Even a change that alters nothing is refused, and the next line checks that no file was left
    // behind.
    EXPECT_THROW(changeStandards([](std::vector<Standard> &) {}), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(standardsFile()));
}

} // namespace
