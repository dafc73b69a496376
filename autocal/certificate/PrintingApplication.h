// Painting text (certificates) needs a QGuiApplication. A program without windows, calib-cli,
// holds one of these while it prints: it makes an application on the offscreen platform, so
// no display is needed, unless the program already has a QGuiApplication.
#pragma once

#include <memory>

class QGuiApplication;
class QTemporaryDir;

namespace autocal {

class PrintingApplication {
public:
    // Throws std::runtime_error when the program has an application without a GUI (a
    // QCoreApplication), which cannot paint text and cannot be replaced.
    PrintingApplication();
    ~PrintingApplication();
    PrintingApplication(const PrintingApplication &) = delete;
    PrintingApplication &operator=(const PrintingApplication &) = delete;

private:
    int argc_ = 3;
    char *argv_[4];
    // Outside a login session (ssh, cron, root) there is no XDG_RUNTIME_DIR; Qt would then warn
    // on standard error and make a shared folder in /tmp. The application gets a private one
    // (mode 0700) instead, removed with it.
    std::unique_ptr<QTemporaryDir> runtimeFolder_;
    std::unique_ptr<QGuiApplication> application_;
};

} // namespace autocal
