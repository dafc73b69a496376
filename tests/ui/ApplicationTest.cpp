// The application object: error box for exceptions that escape a handler.
#include "Application.h"
#include "UserError.h"

#include "ModalWatcher.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// main sets this as the application's title, and the notify test expects it back as the caption of
// the error box.
const QString Title = QStringLiteral("Kordel Test Utility");

TEST(ErrorBoxText, AddsAFullStopWhenMissing)
{
    // The rule looks at nothing but a final full stop: "Question?" still gets one, and an empty
    // message becomes a lone ".".
    const struct
    {
        const char *Message, *Shown;
    } cases[] = {{"Cannot open file /tmp/a.bin", "Cannot open file /tmp/a.bin."},
                 {"Already ends.", "Already ends."},
                 {"Question?", "Question?."},
                 {"Name ends in dot a.", "Name ends in dot a."},
                 {"", "."}};
    for (const auto &c : cases)
        EXPECT_EQ(Application::ErrorBoxText(QString::fromLatin1(c.Message)), QString::fromLatin1(c.Shown)) << c.Message;
}

TEST(UserError, FileTexts)
{
    EXPECT_EQ(UserError::CannotOpenFile(QStringLiteral("/tmp/x.bin")).text(), "Cannot open file /tmp/x.bin");
    EXPECT_EQ(UserError::CannotCreateFile(QStringLiteral("/tmp/y.bin")).text(), "Cannot create file /tmp/y.bin");
}

// Throws from its handler for every user event and counts them.
class Thrower : public QObject
{
public:
    // Events of other types must still reach QObject::event, which does the object's normal event
    // work.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before the throw, so the number in the text tells which event failed: 1 for the
        // first, 2 for the second.
        ++Handled;
        throw UserError(QStringLiteral("Handler %1 failed").arg(Handled));
    }
    int Handled = 0;
};

TEST(ApplicationNotify, ShowsTheErrorBoxAndGoesOn)
{
    ModalWatcher watcher;
    Thrower thrower;
    // postEvent takes ownership of the event and delivers it later from the event loop, so thrower
    // must outlive the wait below.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTest::qWait(50);
    EXPECT_EQ(thrower.Handled, 2) << "the next event is handled after the first one failed";
    // A fatal check, since the texts compared below make sense only if both boxes were seen.
    ASSERT_EQ(watcher.Boxes.size(), 2u);
    QStringList texts;
    for (const SeenBox &box : watcher.Boxes) {
        EXPECT_EQ(box.Caption.toStdString(), Title.toStdString());
        EXPECT_EQ(box.Icon, QMessageBox::Critical);
        EXPECT_EQ(box.Buttons, 1);
        texts << box.Text;
    }
    // The second event may arrive while the first box waits, as any event does.
    texts.sort();
    EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(), "Handler 1 failed.|Handler 2 failed.");
}

TEST(Guarded, CatchesWhatAClickHandlerThrows)
{
    ModalWatcher watcher;
    QPushButton button(QStringLiteral("Go"));
    int clicks = 0;
    // The handler throws on each click, so it goes through Guarded; an exception must not travel
    // back through Qt's signal code.
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded([&clicks] {
                         ++clicks;
                         throw std::runtime_error("Disk on fire.");
                     }));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    // Stops the test here if a box is missing, because Boxes[1] is read next.
    ASSERT_EQ(watcher.Boxes.size(), 2u);
    EXPECT_EQ(watcher.Boxes[1].Text, "Disk on fire.");
    EXPECT_FALSE(button.isDown()) << "the button is released";
}

} // namespace

int main(int argc, char **argv)
{
    // Must run before the Application is built, since Qt picks its platform plugin then. A
    // platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets need a living application object, so it stays on main's stack until the tests have
    // run.
    Application app(argc, argv);
    app.setTitle(Title);
    return RUN_ALL_TESTS();
}
