#include "MainFormFixture.h"

#include "DesignFonts.h"
#include "THelpForm.h"
#include "TSetupSupporter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

void MainFormTest::SetUpTestSuite()
{
    // Set before the driver library first looks at its environment.
    static QTemporaryDir simDir;
    qputenv("VELDRV_SIM_DIR", simDir.path().toUtf8());
    qunsetenv("VELDRV_SIM_CARDS");
    UseDesignFontFamilies();
}

bool MainFormTest::runEventLoopUntil(const std::function<bool()> &condition)
{
    // A real event loop: only a loop that waits lets the application go idle.
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 10000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

void MainFormTest::showAndPaint()
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(runEventLoopUntil(
        [this] { return form->RangeHighlight1->ImagesBuilt() && form->HighLevelHighlight->ImagesBuilt(); }));
}

void MainFormTest::runStartUp()
{
    ASSERT_NO_FATAL_FAILURE(showAndPaint());
    ASSERT_TRUE(runEventLoopUntil([this] { return form->SetSup->HelpForm() && form->SetSup->HelpForm()->isVisible(); }));
}
