// The lines the PCI backend writes on standard error: each says what failed, why, and what
// to do about it.
#pragma once

#include "SysfsPci.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace veldrv {

std::string vendorMissingLine();
std::string vendorInvalidLine(std::string_view setting);
std::string deviceListLine(const std::string &problem);
std::string lockdownLine(const std::string &mode);
std::string missingRegionLine(const PciDevice &device, int bar);
// A resourceN file that could not be opened; error is the errno of the attempt.
std::string openFailureLine(const PciDevice &device, const std::string &path, int error);
// A port access through an open resourceN file that failed.
std::string accessFailureLine(const std::string &path, uint32_t port, int error);

} // namespace veldrv
