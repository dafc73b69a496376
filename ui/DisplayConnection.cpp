#include "DisplayConnection.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct HeldMessage
{
    QtMsgType type;
    std::string file, function, category;   // the message's context, kept beyond the call
    int line;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::string program;
std::vector<HeldMessage> held;

void HoldMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // The only fatal message while the application object is made: no platform could start.
        const char *display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr, "%s: cannot connect to the display %s\n", program.c_str(), display);
        else
            std::fprintf(stderr, "%s: cannot connect to the display (DISPLAY is not set)\n", program.c_str());
        std::fflush(stderr);
        // Qt would abort after this handler; nothing of the program has run yet to clean up.
        _exit(1);
    }
    held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                    context.category ? context.category : "", context.line, text});
}

std::function<void()> displayLost;
QtMessageHandler handlerBeforeWatch = nullptr;

// Qt says this just before it exits for a broken connection to the X server.
void WatchMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    handlerBeforeWatch(type, context, text);
    // Qt exits from the GUI thread's event processing; a reader thread may say it first.
    if (displayLost && text.contains(QStringLiteral("connection broke")) && QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        const std::function<void()> handler = std::move(displayLost);
        displayLost = nullptr;
        handler();
    }
}

} // namespace

void OnDisplayLost(std::function<void()> handler)
{
    displayLost = std::move(handler);
    if (!handlerBeforeWatch)
        handlerBeforeWatch = qInstallMessageHandler(WatchMessage);
}

int &HoldDisplayMessages(int &argc, char **argv)
{
    const std::string path = argc > 0 && argv[0] ? argv[0] : "";
    program = path.substr(path.find_last_of('/') + 1);
    previousHandler = qInstallMessageHandler(HoldMessage);
    return argc;
}

void ReleaseDisplayMessages()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.c_str(), message.line, message.function.c_str(),
                                         message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}
