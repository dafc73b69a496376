// The supporter's set-up over our driver library with a simulated card set of three cards.
#include "SupporterTestSupport.h"

#include "LLVELDRV.h"
#include "TPCIForm.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SupporterSimulatedDriver, ListsTheCardsTheHandlerNames)
{
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    qputenv("VELDRV_SIM_DIR", state.path().toLocal8Bit());
    // The three comma-separated entries stand for three cards, so the handler is asked for the
    // indices 0, 1 and 2.
    qputenv("VELDRV_SIM_CARDS", "48F0@E800:E400,48D0@D800:D400,48E8@C800:C400");

    SupporterWindow main;
    // Only index 1 has a text. The handler returns empty text for 0 and 2, which adds no line to
    // the list.
    main.NameCards({{1, "second card"}});
    main.supporter->DoSetup();

    EXPECT_TRUE(LLVELDRV::DriverBound());
    EXPECT_EQ(main.asked, QList<int>({0, 1, 2}));
    EXPECT_EQ(main.supporter->PCIForm()->PCIMemo->toPlainText(), "second card");
    EXPECT_EQ(main.supporter->HeaderLabel()->text(), "Vantor-8/16 Series Settings Program");
}
