#pragma once
#include "CalRegisters.h"

#include <QString>

// The calibration image file: the raw 256-byte calibration block, no header.

// Writes image to fileName through a temporary file in the same folder that replaces
// fileName only once all 256 bytes are written, so a failed save leaves an existing
// file as it was. Throws UserError "Cannot create file NAME" on any failure.
void SaveCalImage(const QString &fileName, const CalImage &image);

// Reads the first 256 bytes of fileName. Throws UserError "Cannot open file NAME" when
// it cannot be read, and a UserError naming the file and its size when it is shorter.
CalImage LoadCalImage(const QString &fileName);
