/*
 * Gives a program that has no Qt application the one that fonts and painting need, held for as
 * long as this object lives; an existing graphical application is used as it stands.
 */
#include "PrintingApplication.h"

#include <QGuiApplication>

#include <stdexcept>

namespace autocal {

PrintingApplication::PrintingApplication()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (QCoreApplication::instance())
        throw std::runtime_error("certificates cannot be drawn by a program without a graphical application");
    // Qt refers to argc and argv for the application's whole life and may change them, so the
    // strings are static, writable arrays and the pointers are kept in a member.
    static char name[] = "calib-cli";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    argv_[0] = name;
    argv_[1] = platformOption;
    argv_[2] = platform;
    argv_[3] = nullptr;
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

PrintingApplication::~PrintingApplication() = default;

} // namespace autocal
