// Runs as the engine reports them, for the record and certificate tests.
#pragma once

#include "Record.h"

#include <QJsonObject>

#include <string>

namespace sample {

// The card of the sample runs: device 48F0 at base E800.
inline const cardmodel::CardKey Card{0x48F0, 0xE800};

// The JSON object a record's text holds.
QJsonObject parsed(const std::string &text);

// A finished run on +/-10V: every channel of a 16-channel card found a little off and left
// within the limit (±1.2 mV, U = 0.462 mV at k = 2, so a TUR of 2.6:1), with the readings the
// engine took, its uncertainty budget, the lab, the ambient conditions and the operator's login,
// sealed by the records store as event bench-1/E800:12 with SettleHash, due on 2027-12-16.
autocal::Record passedRun();
inline constexpr const char *SettleHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// The same run where channel 5 failed with a diagnosis and the run stopped.
autocal::Record failedRun();

// The same run on channels 0-2 alone: it passed, but renews no due date.
autocal::Record partialRun();

// The passed run judged at 5 points: between the ends, each channel found off as at its ends
// and left within 0.3 mV of the line, with a reading as found and as left at each point.
autocal::Record fivePointRun();

} // namespace sample
