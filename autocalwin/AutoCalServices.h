// The real engine, meters and records behind the automatic calibration window.
#pragma once

#include "AutoCalWindow.h"

AutoCalWindow::Services DefaultAutoCalServices();
