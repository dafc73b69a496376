// The setup guide's windows kept whole on the screen: the fit, and the watch over a shown window
// (on the headless screen, whose frames are thin but real).
#include "FramePlacement.h"
#include "TTechForm.h"
#include "WholeOnScreen.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct FitCase
{
    const char *name;
    QRect outer;
    QRect expected;
};

void PrintTo(const FitCase &c, std::ostream *out)
{
    *out << c.name;
}

class FitIntoArea : public testing::TestWithParam<FitCase>
{
};

TEST_P(FitIntoArea, MovesAndShrinksAsLittleAsNeeded)
{
    const QRect area(0, 10, 911, 501);
    EXPECT_EQ(FitInto(GetParam().outer, area), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fits, FitIntoArea,
    testing::Values(FitCase{"WholeStaysPut", {100, 50, 300, 200}, {100, 50, 300, 200}},
                    FitCase{"EndsOnTheLastPixel", {611, 311, 300, 200}, {611, 311, 300, 200}},
                    FitCase{"OnePixelPastTheBottom", {100, 312, 300, 200}, {100, 311, 300, 200}},
                    FitCase{"PastTheRightEdge", {700, 50, 300, 200}, {611, 50, 300, 200}},
                    FitCase{"AboveTheArea", {100, 0, 300, 200}, {100, 10, 300, 200}},
                    FitCase{"LeftOfTheScreen", {-20, 50, 300, 200}, {0, 50, 300, 200}},
                    FitCase{"TallerThanTheArea", {100, 50, 300, 700}, {100, 10, 300, 501}},
                    FitCase{"LargerBothWays", {-5, -5, 1000, 900}, {0, 10, 911, 501}}),
    [](const auto &info) { return std::string(info.param.name); });

class KeptWhole : public testing::Test
{
protected:
    QRect screen() const { return UsableArea(QGuiApplication::primaryScreen()); }

    // The technical-support window (kept whole by its base class), shown where `client` says.
    std::unique_ptr<TTechForm> shownAt(const QRect &client)
    {
        auto form = std::unique_ptr<TTechForm>(BuildTechForm(nullptr, "ORVAL", "at any time"));
        form->setGeometry(client);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    static QRect outer(const QWidget &window)
    {
        return window.geometry().marginsAdded(window.windowHandle()->frameMargins());
    }
};

TEST_F(KeptWhole, AWindowPartlyOffTheScreenIsMovedBack)
{
    const auto form = shownAt(QRect(screen().right() - 100, screen().bottom() - 50, 305, 122));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen().contains(outer(*form)); })) << outer(*form).x() << ","
                                                                                     << outer(*form).y();
    EXPECT_EQ(form->size(), QSize(305, 122));
}

TEST_F(KeptWhole, AWindowLargerThanTheScreenShrinksOntoIt)
{
    const auto form = shownAt(QRect(QPoint(40, 40), screen().size() + QSize(100, 100)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen().contains(outer(*form)); }));
    // The text box follows the client area it is anchored to.
    EXPECT_EQ(form->TechMemo->width(), form->width());
}

TEST_F(KeptWhole, AWholeWindowStaysExactlyWhereItOpened)
{
    const QRect client(200, 150, 305, 122);
    const auto form = shownAt(client);
    QTest::qWait(50);
    EXPECT_EQ(form->geometry(), client);
}

// Once it has the focus and lies whole, the window is the user's to move, partly off the screen too.
TEST_F(KeptWhole, AFocusedWholeWindowMayBeMovedOffTheScreen)
{
    const auto form = shownAt(QRect(200, 150, 305, 122));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::qWait(50);
    const QPoint away(screen().right() - 50, 150);
    form->move(away);
    QTest::qWait(50);
    EXPECT_EQ(form->pos(), away);

    // Shown again, it is watched again.
    form->hide();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen().contains(outer(*form)); }));
}

} // namespace
