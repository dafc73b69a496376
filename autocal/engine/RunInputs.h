// What an operator may give a run besides the card and the meter: the bounds the programs
// check before a run starts, so the command line and the window refuse the same.
#pragma once

namespace autocal {

// The meter's integration time [power-line cycles].
inline constexpr double MinNplc = 0.001;
inline constexpr double MaxNplc = 100;

// Ambient conditions as typed: a lab or a plant floor, never a slip of the decimal point.
inline constexpr double MinTemperature = -20; // [degrees Celsius]
inline constexpr double MaxTemperature = 60;
inline constexpr double MinHumidity = 0; // relative [%]
inline constexpr double MaxHumidity = 100;

// The points each channel is judged at, evenly spaced from minimum to full scale: the two ends
// at least, eleven (every 10 % of the span) at most.
inline constexpr int MinPoints = 2;
inline constexpr int MaxPoints = 11;

} // namespace autocal
