#include "Application.h"

#include "DesignFonts.h"

#include <QMessageBox>

#include <exception>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    UseDesignFontFamilies();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // Never let the exception unwind through Qt's event loop: report and go on.
        ShowError(QString::fromUtf8(error.what()));
        return false;
    }
}

void Application::ShowError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, m_title, ErrorBoxText(text), QMessageBox::Ok,
                    activeWindow());
    box.exec();
}

QString Application::ErrorBoxText(const QString &message)
{
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}
