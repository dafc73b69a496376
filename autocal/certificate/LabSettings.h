// The laboratory's name and address, kept in the calibration programs' settings file
// (~/.config/Kordel/calib.conf), which calib-cli and the Automatic window share.
#pragma once

#include "Record.h"

namespace autocal {

// The longest name and address a certificate's heading shows whole.
inline constexpr size_t MaxLaboratoryName = 100;
inline constexpr size_t MaxLaboratoryAddress = 300;
inline constexpr int MaxAddressLines = 5;

// What makes a laboratory unfit for the certificates, one line naming the field ("the name is
// blank", "the address has more than 5 lines"); empty when it is fit. Both fields are needed.
std::string laboratoryProblem(const Laboratory &laboratory);

// The laboratory as last saved; empty fields when never set.
Laboratory loadLaboratory();
// Throws std::invalid_argument with laboratoryProblem's line for an unfit laboratory,
// std::runtime_error when the settings file cannot be written.
void saveLaboratory(const Laboratory &laboratory);

} // namespace autocal
