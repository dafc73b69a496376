// The meter a resource string names, connected and ready; and the meters this machine can see.
#pragma once

#include "AnnouncedMeters.h"
#include "ManualMeter.h"
#include "Meter.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace meter {

struct MeterOptions {
    int baudRate = 9600;                     // serial ports only
    std::chrono::milliseconds timeout{3000}; // connecting, and every exchange but readings
    ReadingSource manualReadings;            // where readings of "manual" come from
    const std::atomic<bool> *cancel = nullptr; // see Meter::setCancel; set on the meter opened
};

// Opens the meter at resource (see parseResource); throws MeterError with one line naming the
// resource and what failed: a malformed string, a host that does not answer, a device that
// cannot be opened, "manual" without a reading source.
std::unique_ptr<Meter> openMeter(const std::string &resource, const MeterOptions &options);

// LAN instruments that answer VXI-11 discovery within timeout, then those announced over
// multicast DNS (when the Avahi daemon runs) that VXI-11 did not find, then the USBTMC devices
// present (by their USB resource when sysfs tells it).
std::vector<FoundMeter> findMeters(std::chrono::milliseconds timeout);

} // namespace meter
