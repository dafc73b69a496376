// The instruments of the kernel's USB test-and-measurement driver: their device files and, from
// sysfs, the USB identity by which VISA resource strings name them.
#pragma once

#include "Resource.h"

#include <optional>
#include <string>
#include <vector>

namespace meter {

// The USBTMC devices in directory (usbtmc0, usbtmc1, ... as full paths), in number order.
std::vector<std::string> usbtmcDevices(const std::string &directory = "/dev");

// The USB identity of the device behind /dev/usbtmcN (name "usbtmcN"), read from sysClass;
// nothing when sysfs does not tell it.
std::optional<UsbId> usbIdentity(const std::string &name, const std::string &sysClass = "/sys/class/usbmisc");

// The device file of the instrument with identity id among those in devDirectory; throws
// MeterError naming resource when none has it.
std::string usbtmcDeviceFor(const UsbId &id, const std::string &resource, const std::string &devDirectory = "/dev",
                            const std::string &sysClass = "/sys/class/usbmisc");

// "USB0::0x2A8D::0x0101::MY12345678::INSTR"
std::string usbResourceText(const UsbId &id);

} // namespace meter
