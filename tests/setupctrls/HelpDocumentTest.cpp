// The help document: its exact bytes for the setup program's settings, the escaping of names,
// and the formatting the rich-text reader gives it.
#include "HelpDocument.h"
#include "RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The setup program's settings: "ORVAL", "Vantor-8/16", " Series".
const QByteArray kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Verdana;}}"
    "{\\colortbl\\red64\\green64\\blue64;\\red255\\green255\\blue64;\\red64\\green64\\blue255;\\red255\\green64\\blue64;}"
    "\\viewkind4\\uc1\\pard\\f0\\cf0\r\n\\fs32 {\\b ORVAL Vantor-8/16 Series Settings Program}\\fs24"
    "\r\n\\par\\par This program will help you configure the option jumpers and settings associated with this "
    "product. You should have the product in-hand when first using this program."
    "\r\n\\par\\par {\\cf1\\fs24\\b Yellow circles} provide information on configuring jumpers and switches."
    "\r\n\\par\\par {\\cf2\\fs24\\b Blue circles} are informational only. They provide information on standard and "
    "optional features of the product family."
    "\r\n\\par\\par {\\cf3\\fs24\\b Red circles} handle calibration and types of configuration that require actually "
    "controlling the hardware device. Run this settings program again once the card is installed. Repeat the "
    "{\\cf1 setup circles} (using the same settings) to configure this program, then perform the "
    "{\\cf3 calibration circles}."
    "\r\n\\par\\par Mouse over the highlight circles to see configuration or information popups for {\\cf1 setup}, "
    "{\\cf2 features}, and {\\cf3 calibration}. Click a highlight circle to make its popup remain on-screen. You can "
    "have all or as many of these popups onscreen at the same time as you desire.";
// This part appears only when the multi-port flag is set. Of the two spaces after \emdash, the
// first merely ends the control word and the second is shown.
const QByteArray kNote =
    "\r\n\\par\\par {\\fs32\\b Note:} Make sure to set the jumpers for each option group \\emdash  the configuration "
    "options for each port are handled identically; this program only shows the setup once, but you need to "
    "perform this setup for each group of options on your device.";
// The card name occurs twice here, so both places need the escaped form. Like the two parts above,
// this one leaves the outer group open; the test cases add the closing brace.
const QByteArray kListHint =
    "\r\n\\par\\par To see a list of Vantor-8/16 cards installed, click \"Display Vantor-8/16 Cards Installed\" "
    "under the File menu.";

struct DocumentCase
{
    // It becomes part of the test's name, so only letters, digits and underscores will do.
    const char *name;
    bool multiPort;
    bool listHint;
    QByteArray expected;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const DocumentCase &documentCase, std::ostream *out)
{
    *out << documentCase.name;
}

class HelpDocumentBytes : public testing::TestWithParam<DocumentCase>
{
};

TEST_P(HelpDocumentBytes, MatchByteForByte)
{
    const DocumentCase &c = GetParam();
    // Both sides become std::string, which GoogleTest prints as readable text and compares over
    // the full length.
    EXPECT_EQ(BuildHelpDocument("ORVAL", "Vantor-8/16", " Series", c.multiPort, c.listHint).toStdString(),
              c.expected.toStdString());
}

// The two flags are independent, so the four cases cover every combination and show that neither
// part depends on the other.
INSTANTIATE_TEST_SUITE_P(
    SetupProgramSettings, HelpDocumentBytes,
    testing::Values(DocumentCase{"NoteAndListHint", true, true, kHead + kNote + kListHint + "}"},
                    DocumentCase{"NoteOnly", true, false, kHead + kNote + "}"},
                    DocumentCase{"ListHintOnly", false, true, kHead + kListHint + "}"},
                    DocumentCase{"Neither", false, false, kHead + "}"}),
    [](const auto &info) { return std::string(info.param.name); });

// Reads the bytes back through the rich-text reader and returns the first paragraph, which is the
// document's title.
QString TitleLine(const QByteArray &rtf)
{
    QTextDocument document;
    ReadRtf(rtf, document);
    return document.firstBlock().text();
}

TEST(HelpDocument, EmptyCompanyNameLeavesALeadingSpace)
{
    const QByteArray rtf = BuildHelpDocument("", "Vantor-8/16", " Series", true, true);
    // The space between company and card name is written even when the company is empty. Of the
    // two spaces after \b, the first ends the control word and is not shown, and the second is the
    // leading space in the title below.
    EXPECT_TRUE(rtf.contains("\\fs32 {\\b  Vantor-8/16 Series Settings Program}\\fs24"));
    EXPECT_EQ(TitleLine(rtf), " Vantor-8/16 Series Settings Program");
}

struct EscapeCase
{
    const char *name;
    QString text;
    QByteArray escaped;
};

void PrintTo(const EscapeCase &escapeCase, std::ostream *out)
{
    *out << escapeCase.name;
}

class HelpDocumentEscape : public testing::TestWithParam<EscapeCase>
{
};

TEST_P(HelpDocumentEscape, EscapedInTheDocumentAndShownLiterally)
{
    const EscapeCase &c = GetParam();
    // The escaping is checked alone first, so a failure here can be told from one in the reader or
    // in the way the document is put together.
    EXPECT_EQ(RtfEscape(c.text).toStdString(), c.escaped.toStdString());

    // In every place a name goes, the reader gives back exactly the name.
    const QByteArray rtf = BuildHelpDocument(c.text, c.text, " Series", true, true);
    // The same text serves as company and as card name, so both places in the title are tested at
    // once.
    EXPECT_EQ(TitleLine(rtf), c.text + " " + c.text + " Series Settings Program");
    QTextDocument document;
    ReadRtf(rtf, document);
    // The list hint is switched on for this document and comes last, so its paragraph is the final
    // block.
    EXPECT_EQ(document.lastBlock().text(), "To see a list of " + c.text + " cards installed, click \"Display " + c.text
                                               + " Cards Installed\" under the File menu.");
}

INSTANTIATE_TEST_SUITE_P(
    Names, HelpDocumentEscape,
    testing::Values(EscapeCase{"Ordinary", "Vantor-8/16", "Vantor-8/16"},
                    EscapeCase{"Backslash", "A\\B", "A\\\\B"},
                    EscapeCase{"Braces", "{x}", "\\{x\\}"},
                    EscapeCase{"ControlWordLookalike", "\\par\\b1", "\\\\par\\\\b1"},
                    EscapeCase{"Latin1", QString::fromUtf8("Café"), "Caf\\'e9"},
                    EscapeCase{"Cp1252Only", QString::fromUtf8("€™"), "\\'80\\'99"},
                    EscapeCase{"BeyondCp1252", QString::fromUtf8("Ωλ"), "\\u937?\\u955?"},
                    EscapeCase{"HighBmpIsNegative", QString::fromUtf8("\uFF21"), "\\u-223?"},
                    EscapeCase{"C1ControlIsNotCp1252", QString::fromUtf8("\u0081"), "\\u129?"},
                    EscapeCase{"SurrogatePair", QString::fromUtf8("😀"), "\\u-10179?\\u-8704?"}),
    [](const auto &info) { return std::string(info.param.name); });

// Formatting the reader gives the document: the title, the coloured words and the note.
struct FormatCase
{
    const char *text;
    // RTF counts font sizes in half points, so \fs32 is 16 points here and \fs24 is 12.
    double points;
    bool bold;
    QColor colour;
};

void PrintTo(const FormatCase &formatCase, std::ostream *out)
{
    *out << formatCase.text;
}

class HelpDocumentFormat : public testing::TestWithParam<FormatCase>
{
};

TEST_P(HelpDocumentFormat, ReaderGivesColourSizeAndWeight)
{
    const FormatCase &c = GetParam();
    QTextDocument document;
    ReadRtf(BuildHelpDocument("ORVAL", "Vantor-8/16", " Series", true, true), document);
    const QString text = QString::fromUtf8(c.text);
    // The offset in the plain text can serve as a cursor position, because each paragraph break
    // counts as one character in both.
    const int at = document.toPlainText().lastIndexOf(text);   // "features" is also a plain word earlier
    ASSERT_GE(at, 0) << c.text;
    // The format of the text's first and last character.
    for (const int position : {at + 1, at + int(text.size())}) {
        QTextCursor cursor(&document);
        // The cursor reports the format of the character before it. For a text of 5 characters at
        // offset 0, positions 1 and 5 therefore read its first and last character, and a run that
        // starts late or ends early is noticed.
        cursor.setPosition(position);
        const QTextCharFormat format = cursor.charFormat();
        EXPECT_EQ(format.fontPointSize(), c.points) << c.text;
        // Only bold or not is compared, so a heavier weight would pass as bold too.
        EXPECT_EQ(format.fontWeight() >= QFont::Bold, c.bold) << c.text;
        EXPECT_EQ(format.foreground().color(), c.colour) << c.text;
        // The font table names Verdana, and the reader is expected to replace it. If no family is
        // set, value(0) gives an empty string and the check fails without a crash.
        EXPECT_EQ(format.fontFamilies().toStringList().value(0), "DejaVu Sans") << c.text;
    }
}

// These repeat the document's colour table in its order, from \cf0 to \cf3, and must change
// together with it.
const QColor kGrey(64, 64, 64), kYellow(255, 255, 64), kBlue(64, 64, 255), kRed(255, 64, 64);

// The plain runs next to coloured ones show that colour and weight end with their group: " provide
// information" directly follows the bold yellow words and must be grey and normal again. The
// coloured words inside later sentences are not bold, as their groups set the colour only.
INSTANTIATE_TEST_SUITE_P(
    Runs, HelpDocumentFormat,
    testing::Values(FormatCase{"ORVAL Vantor-8/16 Series Settings Program", 16, true, kGrey},
                    FormatCase{"This program will help you", 12, false, kGrey},
                    FormatCase{"Yellow circles", 12, true, kYellow},
                    FormatCase{" provide information", 12, false, kGrey},
                    FormatCase{"Blue circles", 12, true, kBlue},
                    FormatCase{"Red circles", 12, true, kRed},
                    FormatCase{"setup circles", 12, false, kYellow},
                    FormatCase{"calibration circles", 12, false, kRed},
                    FormatCase{"features", 12, false, kBlue},
                    FormatCase{"Note:", 16, true, kGrey},
                    FormatCase{"option group — the configuration", 12, false, kGrey},
                    FormatCase{"To see a list of Vantor-8/16", 12, false, kGrey}));

TEST(HelpDocument, ParagraphsAreSeparatedByEmptyLines)
{
    QTextDocument document;
    ReadRtf(BuildHelpDocument("ORVAL", "Vantor-8/16", " Series", true, true), document);
    const QStringList lines = document.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 15);   // title and seven paragraphs, an empty line between each
    // The text stands on the even lines and the separators on the odd ones, 1 to 13, because each
    // \par\par ends a paragraph and adds one empty line.
    for (int i = 1; i < lines.size(); i += 2)
        EXPECT_TRUE(lines[i].isEmpty()) << i;
    EXPECT_TRUE(lines[8].startsWith("Red circles handle") && lines[8].endsWith("the calibration circles."));
    EXPECT_TRUE(lines[10].startsWith("Mouse over") && lines[10].endsWith("as you desire."));
}

} // namespace
