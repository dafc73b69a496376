/*
 * Opens the meter a resource string names, and lists the meters within reach. Opening parses the
 * string first, lets its kind choose a transport and hands that transport to a ScpiMeter; a manual
 * meter returns before a transport is made. The search asks by VXI-11 broadcast, then adds
 * announced instruments, then USBTMC devices, which it opens one by one to ask who they are.
 * Broadcast results arrive through a file-level pointer, guarded by a mutex.
 */
#include "OpenMeter.h"

#include "FdTransport.h"
#include "Resource.h"
#include "ScpiMeter.h"
#include "SigpipeGuard.h"
#include "UsbtmcDevices.h"
#include "Vxi11Transport.h"

#include <algorithm>
#include <filesystem>
#include <lxi.h>
#include <mutex>

namespace meter {

std::unique_ptr<Meter> openMeter(const std::string &text, const MeterOptions &options)
{
    const Resource resource = parseResource(text);
    std::unique_ptr<Transport> transport;
    switch (resource.kind) {
    case Resource::Kind::Manual:
        if (!options.manualReadings)
            throw MeterError("a meter read by hand needs a place to type the readings");
        return std::make_unique<ManualMeter>(options.manualReadings);
    case Resource::Kind::RawSocket:
        transport = connectTcp(resource.host, resource.port, text, options.timeout);
        break;
    case Resource::Kind::Vxi11:
        transport = std::make_unique<Vxi11Transport>(resource.host, text, options.timeout);
        break;
    case Resource::Kind::Usbtmc:
        transport = openDevice(resource.device.empty() ? usbtmcDeviceFor(resource.usb, text) : resource.device, text);
        break;
    case Resource::Kind::Serial:
        transport = openSerial(resource.device, options.baudRate, text);
        break;
    }
    auto meter = std::make_unique<ScpiMeter>(text, std::move(transport), options.timeout);
    // The flag reaches the meter only here: the connecting calls above are not given it and have
    // just the timeout.
    meter->setCancel(options.cancel);
    return meter;
}

namespace {

// liblxi, set up once per process, finds VXI-11 instruments by broadcast.
void initLxi()
{
    static std::once_flag once;
    std::call_once(once, [] { lxi_init(); });
}

// lxi_discover reports through plain callbacks without a context: they fill this list.
std::mutex discoveryMutex;
std::vector<FoundMeter> *discovered = nullptr;

extern "C" void onDevice(const char *address, const char *id)
{
    discovered->push_back({"TCPIP::" + std::string(address) + "::INSTR", id ? id : ""});
}

extern "C" void onBroadcast(const char *, const char *) {}

} // namespace

std::vector<FoundMeter> findMeters(std::chrono::milliseconds timeout)
{
    std::vector<FoundMeter> found;
    {
        const std::lock_guard lock(discoveryMutex);
        initLxi();
        const SigpipeGuard guard;
        lxi_info_t info{};
        info.broadcast = onBroadcast;
        info.device = onDevice;
        discovered = &found;
        lxi_discover(&info, static_cast<int>(timeout.count()), DISCOVER_VXI11);
        discovered = nullptr;
    }
    std::string noAvahi; // without the daemon there is nothing announced to list
    // Resources are compared as text. The list grows as the loop runs, so a second announcement of
    // the same resource is dropped too.
    for (FoundMeter &announced : findAnnouncedMeters(timeout, noAvahi)) {
        if (std::none_of(found.begin(), found.end(),
                         [&](const FoundMeter &each) { return each.resource == announced.resource; }))
            found.push_back(std::move(announced));
    }
    MeterOptions options;
    options.timeout = timeout;
    for (const std::string &path : usbtmcDevices()) {
        FoundMeter meter{path, {}};
        if (const std::optional<UsbId> id = usbIdentity(std::filesystem::path(path).filename().string())) {
            try {
                meter.resource = usbResourceText(*id);
                parseResource(meter.resource); // a serial number VISA cannot name keeps the path
            } catch (const MeterError &) {
                meter.resource = path;
            }
        }
        // The device is opened by its path, whatever resource it is listed under, and closed again
        // at the end of the statement. One that fails with a MeterError stays in the list with the
        // reason as its description.
        try {
            meter.description = openMeter(path, options)->identity();
        } catch (const MeterError &error) {
            meter.description = error.what();
        }
        found.push_back(std::move(meter));
    }
    return found;
}

} // namespace meter
