// A card's drift on one range: each channel's as-found errors over the asset's recorded runs,
// against each run's limit, so that a channel drifting towards its limit is seen before it
// fails. calib-cli drift prints it; the History window charts it.
#pragma once

#include "Assets.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace records {

// A recorded run of the range.
struct DriftRun {
    std::string event;   // "E800:12", as the commands name it
    std::string timeUtc; // its start, "2026-12-16T07:01:02Z"
    double limit = 0;    // the limit it was judged against, +/- [V or mA]
};

// A channel's as-found errors in one run; nothing where the run did not measure it.
struct DriftPoint {
    size_t run = 0;                       // in Drift::runs
    std::optional<double> minScaleError;  // [V or mA]
    std::optional<double> fullScaleError; // [V or mA]
};

struct Drift {
    std::vector<DriftRun> runs;                    // oldest first
    std::map<int, std::vector<DriftPoint>> channels; // by channel number; each in the order of runs
    // One line for each record that could not be read and is left out, whichever its range:
    // "the record of E800:3 is left out: ...".
    std::vector<std::string> leftOut;
    std::vector<int> ranges; // every range the asset has a readable recorded run on, ascending
};

// The asset's drift on range, from the records of all its events. Throws StoreError when the
// store cannot be read.
Drift drift(Store &store, const Asset &asset, int range);

} // namespace records
