#pragma once
#include <QApplication>
#include <QString>

#include <exception>
#include <utility>

// The application object of both programs: holds the application title and shows
// the standard error box for an exception that escapes an event handler, after
// which the program goes on with the next event. A program that cannot reach the display
// says so in one line and exits with status 1 (see DisplayConnection.h).
//
//     Application app(argc, argv);
//     app.setTitle(QStringLiteral("My Utility"));
//     MainWindow w; w.show();
//     return app.exec();
//
// Handlers report failures by throwing (UserError for texts meant for the user);
// the error box shows the text with a full stop added when it lacks one. Connect
// handlers through Guarded() so that what they throw is caught before it reaches Qt's
// own frames, which cannot all be unwound cleanly:
//
//     connect(button, &QPushButton::clicked, this, Guarded([this] { SaveClick(); }));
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

    // Shows the standard error box for an exception that escaped a handler:
    // ErrorBoxText(its text), captioned with the application's title, error icon, over
    // the active window. Works under any QApplication (then without a caption).
    static void ShowException(const std::exception &error);

    // The error box's text: message with a full stop appended unless it ends in one.
    static QString ErrorBoxText(const QString &message);

private:
    QString m_title;
};

// A handler for connect() that shows what handler throws in the standard error box.
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)]() {
        try {
            handler();
        } catch (const std::exception &error) {
            Application::ShowException(error);
        }
    };
}
