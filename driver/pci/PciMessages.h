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
// A device entry whose vendor or device identifier could not be read.
std::string unreadableDeviceLine(const UnreadableFile &file);
std::string unreadableResourceLine(const PciDevice &device, int error);
std::string regionTooHighLine(const PciDevice &device, const IoRegion &region);
// region of device overlaps otherRegion of otherDevice (which may be the same device).
std::string overlapLine(const PciDevice &device, const IoRegion &region, const PciDevice &otherDevice,
                        const IoRegion &otherRegion);
// A resourceN file that could not be opened; error is the errno of the attempt.
std::string openFailureLine(const PciDevice &device, const std::string &path, int error);
// A port access through an open resourceN file that failed.
std::string accessFailureLine(const std::string &path, uint32_t port, int error);

} // namespace veldrv
