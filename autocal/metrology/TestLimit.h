// The test limit a range is judged against: from the lab's table (per card model and range,
// a file under ~/.config/Kordel/), else the built-in default of one trim step (16 output words
// of the range's span), or given for one run. Nothing a run measures changes it.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace autocal {

enum class LimitSource { Default, LabFile, Run };

struct TestLimit {
    double value = 0;          // +/- this [V or mA]
    LimitSource source = LimitSource::Default;
    std::string origin;        // for LabFile: the file's path; else empty
    bool operator==(const TestLimit &) const = default;
};

// A limit that cannot be taken: a bad line of the lab's file (what() names the file and the
// line) or a bad --limit.
class LimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One trim step of range: 16 output words of its span [V or mA] (4.883 mV on +/-10V).
double defaultLimit(int range);

// One line of a limits table: "MODEL RANGE LIMIT", the model "*" for every model.
struct LimitEntry {
    std::string model; // e.g. "Vantor-16", or "*"
    int range = 0;     // range index 0..6
    double value = 0;  // [V or mA]
    int line = 0;      // where it stands in its file
    bool operator==(const LimitEntry &) const = default;
};

// The lines of a limits file; blank lines and those starting with '#' say nothing, nor does a
// byte-order mark at its start. Models are matched without regard to case and kept as the card
// family spells them. Throws LimitError "FILE line N: ..." for a line that is not MODEL RANGE
// LIMIT, an unknown model or range, a limit --limit would refuse, or a model and range given
// twice.
std::vector<LimitEntry> parseLimits(const std::string &text, const std::string &file);

// The lab's limits file: $XDG_CONFIG_HOME/Kordel/limits.conf (default ~/.config/...).
std::filesystem::path limitsFile();

// The limit of a run: runLimit when given, else the lab file's entry for the model (an entry
// naming the model beats one for "*"), else the default. Throws LimitError for a lab file that
// cannot be read or has a bad line.
TestLimit limitFor(const std::string &cardModel, int range, std::optional<double> runLimit,
                   const std::filesystem::path &file = limitsFile());

// A limit as typed for range, returned in the range's unit (V or mA): a plain decimal number
// with a unit of the range's quantity ("4.883mV", "0.005V", "16uA", "16µA", "0.016mA"), more
// than nothing and at most the range's span; or a bare number in the range's unit, at most 1 %
// of its span (a larger one was most likely meant in a smaller unit). Throws LimitError saying
// why.
double parseLimit(const std::string &text, int range);

// How the limit is stated for people: "+/-0.0049 V (default: one trim step)", "... (lab file
// /home/ann/.config/Kordel/limits.conf)", "... (--limit for this run)".
std::string limitText(const TestLimit &limit, int range);

} // namespace autocal
