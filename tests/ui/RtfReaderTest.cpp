// The rich-text reader: formatting it honours, escapes, and what it makes of damaged documents.
#include "RtfReader.h"

#include <QRandomGenerator>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// A stretch of equally formatted text, flattened to the properties the tests compare.
struct TextRun
{
    QString text;
    double points;
    bool bold;
    QColor colour;   // invalid: the viewer's text colour
    QString family;
};

// Walks the blocks in order and the fragments inside each. An empty paragraph has no fragment and
// so adds no run.
std::vector<TextRun> Runs(const QTextDocument &document)
{
    std::vector<TextRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // A format without a foreground brush gives an invalid colour, which keeps "no colour
            // set" apart from an explicit black.
            const QColor colour = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
            const QStringList families = format.fontFamilies().toStringList();
            runs.push_back({it.fragment().text(), format.fontPointSize(), format.fontWeight() >= QFont::Bold, colour,
                            families.isEmpty() ? QString() : families.first()});
        }
    }
    return runs;
}

// Uses toRawText because toPlainText turns non-breaking spaces into ordinary ones, which would
// hide the difference the NonBreakingSpace case looks for.
QString RawText(const QByteArray &rtf)
{
    QTextDocument document;
    ReadRtf(rtf, document);
    return document.toRawText();
}

// The first run holding the text; neighbours of equal format are merged into one run.
const TextRun *Find(const std::vector<TextRun> &runs, const QString &text)
{
    // The pointer returned points into the vector, so the vector must outlive it and stay
    // unchanged.
    for (const TextRun &run : runs)
        if (run.text.contains(text))
            return &run;
    return nullptr;
}

} // namespace

TEST(RtfReader, FontsSizesBoldAndColoursFromTheTables)
{
    QTextDocument document;
    // Colour indexes count from 0 here: \cf0 is 64,64,64, \cf1 is 255,255,64, \cf2 is the empty
    // entry and \cf7 lies past the end. The font entries come in two forms, with and without
    // family, pitch and charset words.
    ReadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Verdana;}{\\f1 Courier New;}}"
            "{\\colortbl\\red64\\green64\\blue64;\\red255\\green255\\blue64;;}"
            "\\pard\\f0\\cf0\\fs32 {\\b Title}\\fs24 plain {\\cf1\\b yellow} {\\f1 mono} {\\cf2 auto}{\\b\\cf7 none}}",
            document);
    const auto runs = Runs(document);

    const TextRun *title = Find(runs, "Title");
    ASSERT_NE(title, nullptr);
    // \fs counts half points, so \fs32 is 16 points and \fs24 is 12.
    EXPECT_EQ(title->points, 16.0);
    EXPECT_TRUE(title->bold);
    EXPECT_EQ(title->colour, QColor(64, 64, 64));
    EXPECT_EQ(title->family, "DejaVu Sans");   // Verdana's installed stand-in

    const TextRun *plain = Find(runs, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->points, 12.0);
    // \b was set inside the group around "Title", so the closing brace ends it.
    EXPECT_FALSE(plain->bold);

    const TextRun *yellow = Find(runs, "yellow");
    ASSERT_NE(yellow, nullptr);
    EXPECT_EQ(yellow->colour, QColor(255, 255, 64));
    EXPECT_TRUE(yellow->bold);

    const TextRun *mono = Find(runs, "mono");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mono->family, "Courier New");

    // An empty colour-table entry and an index past the table both mean the viewer's colour.
    ASSERT_NE(Find(runs, "auto"), nullptr);
    EXPECT_FALSE(Find(runs, "auto")->colour.isValid());
    ASSERT_NE(Find(runs, "none"), nullptr);
    EXPECT_FALSE(Find(runs, "none")->colour.isValid());
}

TEST(RtfReader, ParagraphsKeepTheirSizeWhenEmpty)
{
    QTextDocument document;
    // \fs24 comes before the first \par, so the empty paragraph already has the new size. The line
    // breaks in the source add no text.
    ReadRtf("{\\rtf1\\fs32 Title\\fs24\r\n\\par\\par Body\r\n\\par\\par End}", document);
    ASSERT_EQ(document.blockCount(), 5);
    EXPECT_EQ(document.toPlainText(), "Title\n\nBody\n\nEnd");
    // The empty line between paragraphs is as high as the body text, not the default font.
    EXPECT_EQ(document.findBlockByNumber(1).charFormat().fontPointSize(), 12.0);
}

struct TextCase
{
    const char *name;
    QByteArray rtf;
    QString text;
};

// Lets GoogleTest name the failing case instead of dumping its bytes.
void PrintTo(const TextCase &textCase, std::ostream *out)
{
    *out << textCase.name;
}

class RtfReaderText : public testing::TestWithParam<TextCase>
{
};

TEST_P(RtfReaderText, ReadsAsExpected)
{
    EXPECT_EQ(RawText(GetParam().rtf), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, RtfReaderText,
    testing::Values(
        TextCase{"Symbols", "{\\rtf1 a\\\\b\\{c\\}d}", "a\\b{c}d"},
        TextCase{"Cp1252Bytes", "{\\rtf1 Fa\\'e7ade \\'80 \\'93q\\'94}", QString::fromUtf8("Façade € “q”")},
        TextCase{"UnassignedByte", "{\\rtf1 x\\'81y}", QString::fromUtf8("x\uFFFDy")},
        TextCase{"UnicodeSkipsFallback", "{\\rtf1\\uc1 \\u8364?\\u-4064?}", QString::fromUtf8("€\uF020")},
        TextCase{"UnicodeFallbackEscape", "{\\rtf1\\uc1 \\u8212\\'97 dash}", QString::fromUtf8("— dash")},
        TextCase{"UnicodeNoFallback", "{\\rtf1\\uc0 \\u955 x}", QString::fromUtf8("λx")},
        TextCase{"EmDashKeepsSpaceAfterDelimiter", "{\\rtf1 a \\emdash  b}", QString::fromUtf8("a — b")},
        TextCase{"RawHighByteIsCp1252", "{\\rtf1 \x80}", QString::fromUtf8("€")},
        TextCase{"NonBreakingSpace", "{\\rtf1 a\\~b}", QString::fromUtf8("a\u00A0b")},
        TextCase{"SourceLineBreaksAreNotText", "{\\rtf1 a\r\nb\nc}", "abc"}),
    [](const auto &info) { return std::string(info.param.name); });

// Damaged input still yields the text that can be made out. In HugeUnicodeSkip the enormous skip
// count ends at the closing brace, so "def" survives. A control word cut short gives nothing, but
// a "-" without digits is text, hence "abc-". The NulBytes case passes its length of 11 because
// the constructor would otherwise stop at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Damaged, RtfReaderText,
    testing::Values(
        TextCase{"Empty", "", ""},
        TextCase{"PlainBytes", "just text", "just text"},
        TextCase{"MissingClosingBraces", "{\\rtf1 {\\b abc", "abc"},
        TextCase{"ExtraClosingBraces", "}}{\\rtf1 abc}}}", "abc"},
        TextCase{"TruncatedBackslash", "{\\rtf1 abc\\", "abc"},
        TextCase{"TruncatedControlWord", "{\\rtf1 abc\\fs", "abc"},
        TextCase{"TruncatedParameter", "{\\rtf1 abc\\fs-", "abc-"},
        TextCase{"TruncatedHexEscape", "{\\rtf1 abc\\'4", "abc4"},
        TextCase{"BadHexEscape", "{\\rtf1 a\\'zzb}", "azzb"},
        TextCase{"HugeSize", "{\\rtf1\\fs99999999999999999999999 big}", "big"},
        TextCase{"NegativeSize", "{\\rtf1\\fs-20 small}", "small"},
        TextCase{"HugeColourAndFont", "{\\rtf1\\cf99999999999\\f4294967296 x}", "x"},
        TextCase{"HugeUnicode", "{\\rtf1\\u99999999 ?x}", QString::fromUtf8("\uFFFDx")},
        TextCase{"HugeUnicodeSkip", "{\\rtf1\\uc99999999\\u955 abc}def}", QString::fromUtf8("λdef")},
        TextCase{"LongControlWord", "{\\rtf1\\" + QByteArray(100000, 'x') + " y}", "y"},
        TextCase{"StarredUnknownDestination", "{\\rtf1{\\*\\unknowndest hidden {nested} text}shown}", "shown"},
        TextCase{"KnownSkippedDestination", "{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}shown}", "shown"},
        TextCase{"UnknownWordKeepsText", "{\\rtf1\\unknownword5 shown}", "shown"},
        TextCase{"TruncatedFontTable", "{\\rtf1{\\fonttbl{\\f0 Verdana;}{\\f1 Ari", ""},
        TextCase{"TruncatedColourTable", "{\\rtf1{\\colortbl\\red300\\green-5", ""},
        TextCase{"NulBytes", QByteArray("{\\rtf1 a\0b}", 11), "ab"},
        TextCase{"DeepNesting", QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "after", "deepafter"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtfReader, EveryPrefixOfADocumentReadsWithoutHarm)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Verdana;}}"
                           "{\\colortbl\\red64\\green64\\blue64;\\red255\\green255\\blue64;}\\viewkind4\\uc1\\pard"
                           "\\f0\\cf0\r\n\\fs32 {\\b Caf\\'e9 \\u955?}\\fs24\r\n\\par\\par {\\cf1\\b Yellow} \\emdash  "
                           "done \\\\ \\{ \\}}";
    // Runs from the empty prefix up to the whole document, so the cut falls inside tables,
    // escapes, parameters and groups alike.
    for (qsizetype length = 0; length <= rtf.size(); ++length) {
        QTextDocument document;
        ReadRtf(rtf.left(length), document);
        // An empty document already counts one character, its final paragraph separator, so the
        // bound says that a byte of input makes at most one character.
        EXPECT_LE(document.characterCount(), length + 1) << "prefix of " << length;
    }
}

TEST(RtfReader, RandomBytesReadWithoutHarm)
{
    // The fixed seed repeats the same documents on each run, so a failure can be reproduced.
    QRandomGenerator random(20261216);
    // Mostly characters that mean something in RTF, so that random strings often form control
    // words, escapes and groups, plus two bytes above ASCII.
    const QByteArray alphabet = "{}\\'*-0123456789abcdefuparfsbcfemdash ;\r\n\x80\xff";
    for (int round = 0; round < 300; ++round) {
        QByteArray rtf;
        const int length = random.bounded(1, 400);
        for (int i = 0; i < length; ++i)
            rtf += alphabet[random.bounded(int(alphabet.size()))];
        QTextDocument document;
        ReadRtf(rtf, document);
        EXPECT_LE(document.characterCount(), length + 1);
    }
}

TEST(RtfReader, ReplacesPreviousContent)
{
    QTextDocument document;
    ReadRtf("{\\rtf1 first}", document);
    // The same document is read into twice; the first text must be gone, not followed by the
    // second.
    ReadRtf("{\\rtf1 second}", document);
    EXPECT_EQ(document.toPlainText(), "second");
}

// A text box lays out what changed after each change of its document; a reader that
// changes the document once per format run makes the box lay the growing paragraph out
// again each time (quadratic time). The number of changes must not grow with the runs, and
// loading is no edit for the user to undo.
TEST(RtfReader, DocumentOfATextBoxChangesAsOftenForAnyNumberOfRunsAndCannotBeUndone)
{
    std::vector<int> changes;
    // Doubling the runs shows whether the number of changes depends on them; the absolute number
    // is left open.
    for (const int runs : {100, 200}) {
        QTextEdit box;
        QTextDocument &document = *box.document();
        int count = 0;
        // Connected before reading, so the count covers the whole load.
        QObject::connect(&document, &QTextDocument::contentsChange, &document, [&count] { ++count; });
        QByteArray rtf("{\\rtf1 ");
        for (int i = 0; i < runs; ++i)
            rtf += "{\\b x} y";
        rtf += "\\par end}";

        ReadRtf(rtf, document);
        // Each round adds a bold "x" and a plain " y", and "end" follows in its own paragraph: 2 *
        // 100 + 1 = 201 runs, then 401. This also shows that neighbouring runs were not merged by
        // mistake.
        EXPECT_EQ(Runs(document).size(), size_t(2 * runs + 1)) << "x and y alternate, then the last paragraph";
        // Both checks are needed: loading must leave nothing to undo, yet undo must not stay
        // switched off afterwards.
        EXPECT_FALSE(document.isUndoAvailable());
        EXPECT_TRUE(document.isUndoRedoEnabled()) << "typing into the box is undoable again";
        changes.push_back(count);
    }
    EXPECT_EQ(changes[0], changes[1]);
}
