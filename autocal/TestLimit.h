// The test limit a range is judged against: from the lab's table (per card model and range,
// a file under ~/.config/Kordel/), else the built-in default of one trim step (16 output words
// of the range's span), or given for one run. Nothing a run measures changes it.
#pragma once

#include <string>

namespace autocal {

enum class LimitSource { Default, LabFile, Run };

struct TestLimit {
    double value = 0;          // +/- this [V or mA]
    LimitSource source = LimitSource::Default;
    std::string origin;        // for LabFile: the file's path; else empty
    bool operator==(const TestLimit &) const = default;
};

} // namespace autocal
