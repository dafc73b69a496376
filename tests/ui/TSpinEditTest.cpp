/*
 * Drives a spin edit through its text, keys, mouse, focus and wheel, and reads the result back
 * from the line edit inside it. The fixture gives each test a fresh field with limits 16 to 4080
 * and a step of 16. Text put in directly may lie outside the limits; setting a value, stepping and
 * leaving the field are what clamp it. The character tests depend on the default locale, which is
 * shared by the whole process, so they set it themselves.
 */
#include "TSpinEdit.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "QtPrinting.h"
#include "TextInImage.h"

#include <gtest/gtest.h>

namespace {

class SpinEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.setMinValue(16);
        edit.setMaxValue(4080);
        edit.setIncrement(16);
        edit.resize(52, 22);
    }

    // Writes into the inner line edit and so goes past setValue and its clamping, as typed text
    // would.
    void SetText(const QString &text) { edit.findChild<QLineEdit *>()->setText(text); }
    QString Text() const { return edit.findChild<QLineEdit *>()->text(); }

    TSpinEdit edit;
};

TEST_F(SpinEdit, ValueIsTheIntegerInTheTextOrElseTheMinimum)
{
    // Reading does not clamp: 7, -5 and 5000 come back as they are. The minimum stands in for text
    // that is no plain int, which includes 99999999999, too large for 32 bits.
    const struct
    {
        const char *Text;
        int Value;
    } cases[] = {{"100", 100}, {"+7", 7}, {"-5", -5}, {"5000", 5000}, {"abc", 16},
                 {"", 16},     {"12.5", 16}, {"1e3", 16}, {"99999999999", 16}, {"-", 16}};
    for (const auto &c : cases) {
        SetText(QString::fromLatin1(c.Text));
        EXPECT_EQ(edit.Value(), c.Value) << '"' << c.Text << '"';
    }
}

TEST_F(SpinEdit, SettingClampsIntoTheLimits)
{
    const struct
    {
        // The largest int checks that clamping does not overflow.
        int Set, Shown;
    } cases[] = {{100, 100}, {16, 16}, {4080, 4080}, {15, 16}, {-1, 16}, {5000, 4080}, {2147483647, 4080}};
    for (const auto &c : cases) {
        edit.setValue(c.Set);
        EXPECT_EQ(Text(), QString::number(c.Shown)) << c.Set;
    }
}

TEST_F(SpinEdit, UpAndDownStepAndClamp)
{
    // A step starts from the value read, then clamps: 4070 + 16 = 4086 becomes 4080, and 5000 - 16
    // = 4984 does too. "abc" reads as the minimum 16, so Up gives 32.
    const struct
    {
        const char *Text;
        Qt::Key Key;
        const char *After;
    } cases[] = {{"100", Qt::Key_Up, "116"},   {"100", Qt::Key_Down, "84"},  {"4080", Qt::Key_Up, "4080"},
                 {"4070", Qt::Key_Up, "4080"}, {"16", Qt::Key_Down, "16"},   {"5000", Qt::Key_Down, "4080"},
                 {"abc", Qt::Key_Up, "32"},    {"100", Qt::Key_PageUp, "100"}};
    for (const auto &c : cases) {
        SetText(QString::fromLatin1(c.Text));
        QTest::keyClick(&edit, c.Key);
        EXPECT_EQ(Text(), QString::fromLatin1(c.After)) << c.Text << " key " << c.Key;
    }
}

TEST_F(SpinEdit, ArrowButtonsStep)
{
    edit.show();
    SetText(QStringLiteral("100"));
    // Four pixels in from the right edge lie the arrow buttons, up in the top half and down in the
    // bottom half.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 4, 4));
    EXPECT_EQ(Text(), "116");
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 4, edit.height() - 4));
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 4, edit.height() - 4));
    EXPECT_EQ(Text(), "84");
    // From 84, one click and one key press with Ctrl held add 16 each: 100, then 116.
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::ControlModifier, QPoint(edit.width() - 4, 4));
    QTest::keyClick(&edit, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Text(), "116") << "a modifier does not multiply the step";
}

TEST_F(SpinEdit, LeavingTheFieldClampsItsValue)
{
    // Numbers are clamped on leaving, but text that is no number stays as typed.
    const struct
    {
        const char *Text, *After;
    } cases[] = {{"9999", "4080"}, {"-3", "16"}, {"100", "100"}, {"abc", "abc"}};
    for (const auto &c : cases) {
        SetText(QString::fromLatin1(c.Text));
        // The event is sent by hand, so the test does not depend on a window really having the
        // focus.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &focusOut);
        EXPECT_EQ(Text(), QString::fromLatin1(c.After)) << c.Text;
    }
}

TEST_F(SpinEdit, TypingAcceptsDigitsSignsAndTheSeparatorOnly)
{
    // Fixes the decimal separator to "." so that the expected texts hold on a machine with another
    // locale.
    QLocale::setDefault(QLocale::c());
    const struct
    {
        Qt::Key Key;
        const char *After; // text after the key, starting from "12" with the cursor at the end
    } cases[] = {{Qt::Key_7, "127"},     {Qt::Key_Plus, "12+"},  {Qt::Key_Minus, "12-"},   {Qt::Key_Period, "12."},
                 {Qt::Key_A, "12"},      {Qt::Key_Space, "12"},  {Qt::Key_Slash, "12"},    {Qt::Key_Comma, "12"},
                 {Qt::Key_Return, "12"}, {Qt::Key_Enter, "12"},  {Qt::Key_Backspace, "1"}, {Qt::Key_Left, "12"}};
    for (const auto &c : cases) {
        // Each key starts again from "12", so one row cannot affect the next.
        SetText(QStringLiteral("12"));
        QTest::keyClick(&edit, c.Key);
        EXPECT_EQ(Text(), QString::fromLatin1(c.After)) << "key " << c.Key;
    }
    // Editing keys must get past the character filter: Home moves to the front, and Delete then
    // removes the "1".
    SetText(QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(Text(), "2") << "Delete edits";
}

TEST(SpinEditChars, ControlCharactersOtherThanEnterAndTheLocalesSeparator)
{
    QLocale::setDefault(QLocale::c());
    // The codes below the space are what keys such as Ctrl+C (3), Ctrl+V (22) and Escape (27)
    // send, so rejecting them would block those keys.
    for (const char ch : {'0', '9', '+', '-', '.', '\b', '\x03', '\x16', '\x1b'})
        EXPECT_TRUE(TSpinEdit::IsValidChar(QLatin1Char(ch))) << int(ch);
    for (const char ch : {'\r', 'a', ' ', ',', '/', 'e', '\x7f'})
        EXPECT_FALSE(TSpinEdit::IsValidChar(QLatin1Char(ch))) << int(ch);
    // U+0663 is the Arabic-Indic digit three, which QChar::isDigit would accept; the filter takes
    // ASCII digits.
    EXPECT_FALSE(TSpinEdit::IsValidChar(QChar(0x0663))) << "other scripts' digits";
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_TRUE(TSpinEdit::IsValidChar(QLatin1Char(',')));
    EXPECT_FALSE(TSpinEdit::IsValidChar(QLatin1Char('.')));
    // The default locale outlives this test, so it is put back for those that follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(SpinEdit, WheelLeavesTheValueAlone)
{
    edit.show();
    SetText(QStringLiteral("100"));
    // An angle delta of 120 is one notch of an ordinary mouse wheel, enough to step a stock spin
    // box.
    QWheelEvent wheel(QPointF(10, 10), edit.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&edit, &wheel);
    EXPECT_EQ(Text(), "100");
}

// The calibration window's trim fields: 52 x 22 pixels, values up to five digits, in the
// window's font (Liberation Sans) and in the wider face that stands in when it is missing.
TEST_F(SpinEdit, EveryTrimValueShowsWholeInANarrowField)
{
    edit.setMinValue(0);
    edit.setMaxValue(65520);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    const QLineEdit *line = edit.findChild<QLineEdit *>();
    for (const char *family : {"Liberation Sans", "DejaVu Sans"}) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(11);
        edit.setFont(font);
        for (const int value : {0, 4080, 61440, 63248, 65520}) {
            edit.setValue(value);
            const QImage shot = edit.grab().toImage();
            // Drawn with the line edit's own font and colours, so that the comparison does not
            // fail over a difference in style.
            const QImage text = RenderedText(QString::number(value), line->font(), line->palette().color(QPalette::Text),
                                             line->palette().color(QPalette::Base));
            EXPECT_TRUE(ShowsWhole(shot, text)) << family << " " << value;
        }
    }
    // The digits must fit because of the layout, not because the field grew.
    EXPECT_EQ(edit.size(), QSize(52, 22));
}

} // namespace
