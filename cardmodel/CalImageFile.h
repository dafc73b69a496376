#pragma once
#include "CalRegisters.h"

#include <QString>

// The calibration image file: the raw 256-byte calibration block, no header.
// Only regular files are read or written: a named pipe, device node or folder is refused
// before it is opened, so neither function ever blocks on one or replaces it.

// Writes image to fileName. Throws UserError "Cannot create file NAME" on any failure,
// and when fileName exists but is not a regular file.
// Ordinarily a temporary file in the same folder replaces fileName once all 256 bytes are
// written, so a failed save leaves an existing file as it was. A file with other names (hard
// links) or of another owner is kept instead, with its links and owner, and written in
// place, but only after a copy of the new contents has been written and flushed beside it,
// so that a full disk stops the save before the old contents are touched.
void SaveCalImage(const QString &fileName, const CalImage &image);

// Reads the first 256 bytes of fileName. Throws UserError "Cannot open file NAME" when
// it cannot be read (with the reason when it is not a regular file), and a UserError naming
// the file and its size when it is shorter.
CalImage LoadCalImage(const QString &fileName);
