#pragma once
#include <QApplication>
#include <QString>

// The application object of both programs: holds the application title and shows
// the standard error box for an exception that escapes an event handler, after
// which the program goes on with the next event.
//
//     Application app(argc, argv);
//     app.setTitle(QStringLiteral("My Utility"));
//     MainWindow w; w.show();
//     return app.exec();
//
// Handlers report failures by throwing (UserError for texts meant for the user);
// the error box shows the text with a full stop added when it lacks one.
class Application : public QApplication
{
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE setTitle)

public:
    Application(int &argc, char **argv);

    // Names the program in error boxes. Window captions stay as each window sets them.
    QString Title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the standard error box for text: ErrorBoxText(text), captioned with the
    // title, error icon, over the active window.
    void ShowError(const QString &text);

    // The error box's text: message with a full stop appended unless it ends in one.
    static QString ErrorBoxText(const QString &message);

private:
    QString m_title;
};
