// The driver library's lines in the cards-installed window, for a user who started the guide
// from the desktop and never sees standard error.
#include "MainFormFixture.h"

#include "TPCIForm.h"
#include "TSetupSupporter.h"

#include <QPlainTextEdit>

namespace {

class DriverNotes : public MainFormTest {
protected:
    static void SetUpTestSuite()
    {
        MainFormTest::SetUpTestSuite();
        // One card the driver accepts and one it leaves out with a line.
        qputenv("VELDRV_SIM_CARDS", "48F0@E800:E400,48E8@D8G0:D400");
    }
};

TEST_F(DriverNotes, FollowTheCardsInTheCardsInstalledWindow)
{
    ASSERT_NO_FATAL_FAILURE(runStartUp());
    const QStringList lines = form->SetSup->PCIForm()->PCIMemo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Vantor-16");
    EXPECT_EQ(lines[1], "D/A Base Address: E800");
    EXPECT_TRUE(lines[2].startsWith("veldrv: ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains("\"48E8@D8G0:D400\" left out")) << lines[2].toStdString();
}

} // namespace
