// The help texts of calib-cli's standards command.
#pragma once

namespace cli::usage {

// A raw literal: line breaks, quotes and indentation appear to the user exactly as they stand, and
// the text starts right after the opening parenthesis so that no blank line comes first. The
// handlers of all four actions show this same text. In the accuracy example, VOLT:10=35+5 at a
// reading of 5 V allows 175 microvolts for the reading and 50 for the range, 225 in all.
inline constexpr const char *standards = R"(Usage: calib-cli standards add --serial S --certificate NUMBER
           --calibrated DATE --due DATE
           --accuracy FUNCTION:RANGE=READING_PPM+RANGE_PPM [--accuracy ...]
       calib-cli standards list
       calib-cli standards show SERIAL
       calib-cli standards remove --serial S

The lab's reference meters, each with its own calibration certificate. A run
('calib-cli auto' or 'verify') finds its meter here by the serial
number the meter reports in its *IDN? answer, and names it on the certificate.
A meter past its due date stops the run before anything is written (unless
--allow-overdue); a meter not registered may be used, but its certificate says
that the results are not traceable.

  add      registers a meter: its serial as the meter reports it, the number of
           its calibration certificate, the day it was calibrated and the day it
           is due again (YYYY-MM-DD), and its accuracy for each function and
           measuring range, e.g. --accuracy VOLT:10=35+5 for +/-(35 ppm of the
           reading + 5 ppm of the range) on the 10 V DC range; FUNCTION is VOLT
           or CURR, RANGE in V or A; --accuracy repeats
  list     the registered meters, with their due dates
  show     one meter's entry, its accuracy as 'add' takes it
  remove   takes a meter off the registry

The registry is standards.json in $XDG_DATA_HOME/kordel-cards (by default
~/.local/share/kordel-cards), beside the calibration history.
)";

} // namespace cli::usage
