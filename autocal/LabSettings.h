// The laboratory's name and address, kept in the calibration programs' settings file
// (~/.config/Kordel/calib.conf), which calib-cli and the Automatic window share.
#pragma once

#include "Record.h"

namespace autocal {

// The laboratory as last saved; empty fields when never set.
Laboratory loadLaboratory();
// Throws std::runtime_error when the settings file cannot be written.
void saveLaboratory(const Laboratory &laboratory);

} // namespace autocal
