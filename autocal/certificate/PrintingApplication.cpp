#include "PrintingApplication.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <stdexcept>

namespace autocal {

namespace {

constexpr char RuntimeVariable[] = "XDG_RUNTIME_DIR";

} // namespace

PrintingApplication::PrintingApplication()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QCoreApplication::instance())
        throw std::runtime_error("certificates cannot be drawn by a program without a graphical application");
    if (qEnvironmentVariableIsEmpty(RuntimeVariable)) {
        // QTemporaryDir makes its folder with mode 0700, as Qt requires of a runtime folder.
        runtimeFolder_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/calib-cli-runtime-XXXXXX"));
        if (!runtimeFolder_->isValid())
            throw std::runtime_error("cannot create a private folder in " + QDir::tempPath().toStdString() + ": "
                                     + runtimeFolder_->errorString().toStdString());
        setenv(RuntimeVariable, QFile::encodeName(runtimeFolder_->path()).constData(), 1);
    }
    static char name[] = "calib-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    argv_[0] = name;
    argv_[1] = platformOption;
    argv_[2] = platform;
    argv_[3] = nullptr;
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

PrintingApplication::~PrintingApplication()
{
    application_.reset();
    // The folder goes with this object: the program's environment must not keep naming it.
    if (runtimeFolder_)
        unsetenv(RuntimeVariable);
}

} // namespace autocal
