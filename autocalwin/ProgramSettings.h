// The calibration program's own settings file, ~/.config/Kordel/calib.conf.
#pragma once

#include <QSettings>

QSettings ProgramSettings();
