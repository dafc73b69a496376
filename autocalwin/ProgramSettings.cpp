/*
 * Opens the settings stored under a fixed organisation and application name.
 */
#include "ProgramSettings.h"

QSettings ProgramSettings()
{
    return QSettings(QStringLiteral("Kordel"), QStringLiteral("calib"));
}
