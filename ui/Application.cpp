/*
 * Turns exceptions that escape event handling into an error box: notify wraps Qt's delivery and
 * hands what it catches to ShowException, which gets its text from ErrorBoxText.
 */
#include "Application.h"

#include "DesignFonts.h"
#include "DisplayConnection.h"

#include <QMessageBox>

// HoldDisplayMessages runs as the base's argument is evaluated, so before QApplication starts; the
// release comes only after that has succeeded.
Application::Application(int &argc, char **argv)
    : QApplication(HoldDisplayMessages(argc, argv), argv)
{
    ReleaseDisplayMessages();
    UseDesignFontFamilies();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // Never let the exception unwind through Qt's event loop: report and go on.
        ShowException(error);
        return false;
    }
}

void Application::ShowException(const std::exception &error)
{
    const auto *application = qobject_cast<Application *>(QCoreApplication::instance());
    QMessageBox box(QMessageBox::Critical, application ? application->Title() : QString(),
                    ErrorBoxText(QString::fromUtf8(error.what())), QMessageBox::Ok, activeWindow());
    box.exec();
}

QString Application::ErrorBoxText(const QString &message)
{
    // Only a full stop counts as an ending, so "Failed!" becomes "Failed!." and an empty message
    // becomes a lone full stop.
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}
