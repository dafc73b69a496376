// The supporter's set-up over a driver library that lacks GetNumCards: no card is listed.
#include "SupporterTestSupport.h"

#include "LLVELDRV.h"
#include "TPCIForm.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

TEST(SupporterIncompleteDriver, LeadsToTheNoCardText)
{
    SupporterWindow main;
    main.NameCards({{0, "Vantor-16\r\nD/A Base Address: E800"}});
    qputenv("FAKE_VELDRV_NUM_CARDS", "1");
    main.supporter->DoSetup();

    EXPECT_FALSE(LLVELDRV::DriverBound());
    EXPECT_NE(LLVELDRV::Slot(1), nullptr);   // the entry points it has are bound
    EXPECT_TRUE(main.asked.isEmpty());
    EXPECT_EQ(main.supporter->PCIForm()->PCIMemo->toPlainText(), "No Card Found");
    EXPECT_EQ(main.supporter->HeaderLabel()->text(), "No Vantor-8/16 Series Card Found");
}
