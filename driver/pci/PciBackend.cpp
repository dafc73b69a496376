/*
 * Serves port accesses from the resource files of the PCI cards found at construction. create
 * chooses between this backend and one without cards, and the constructor passes each device found
 * to addCard, which stores it complete or reports it and leaves it out. After that the card list
 * no longer changes, so card numbers and region pointers stay valid. read and write look up the
 * region by port and hand over to readIn and writeIn, which share the region's failed flag.
 */
#include "PciBackend.h"

#include "NoCardsBackend.h"
#include "PciLayout.h"
#include "PciMessages.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace veldrv {

std::unique_ptr<Backend> PciBackend::create(const char *vendorSetting, const char *sysfsRoot, const Report &report)
{
    // Null is tested before the first character is read. A setting of blanks alone passes here,
    // but parsePciId trims it to nothing and it is reported as invalid.
    if (!vendorSetting || !*vendorSetting) {
        report(vendorMissingLine());
        return std::make_unique<NoCardsBackend>();
    }
    const auto vendor = parsePciId(vendorSetting);
    if (!vendor) {
        report(vendorInvalidLine(vendorSetting));
        return std::make_unique<NoCardsBackend>();
    }
    return std::make_unique<PciBackend>(sysfsRoot && *sysfsRoot ? sysfsRoot : "/sys", *vendor, report);
}

// The report parameter is moved from in the initialiser, so the body must call m_report.
PciBackend::PciBackend(const std::string &sysfsRoot, uint32_t vendor, Report report) : m_report(std::move(report))
{
    std::vector<PciDevice> devices;
    std::vector<UnreadableFile> unreadable;
    std::string problem;
    if (!findFamilyDevices(sysfsRoot + "/bus/pci/devices", vendor, devices, unreadable, problem)) {
        m_report(deviceListLine(problem));
        return;
    }
    // These lines come before the test for an empty list, so an unreadable device is reported even
    // when no card was found.
    for (const auto &file : unreadable)
        m_report(unreadableDeviceLine(file));
    if (devices.empty())
        return;
    // Under lockdown every port access fails, even for root: say so once instead of per file.
    std::ifstream lockdownFile(sysfsRoot + "/kernel/security/lockdown");
    // If the file cannot be opened the text is empty, activeLockdownMode returns an empty mode,
    // and the cards are tried as usual.
    const std::string lockdown{std::istreambuf_iterator<char>(lockdownFile), std::istreambuf_iterator<char>()};
    const std::string mode = activeLockdownMode(lockdown);
    if (!mode.empty() && mode != "none") {
        m_report(lockdownLine(mode));
        return;
    }
    for (const auto &device : devices)
        addCard(device);
}

void PciBackend::addCard(const PciDevice &device)
{
    // After a failed read the region list is empty. Without this test the loop below would wrongly
    // blame a missing BAR 2.
    if (device.resourceError != 0) {
        m_report(unreadableResourceLine(device, device.resourceError));
        return;
    }
    for (const int bar : {cardBaseBar, calibrationBar}) {
        const auto io = std::find_if(device.regions.begin(), device.regions.end(),
                                     [bar](const IoRegion &region) { return region.bar == bar; });
        if (io == device.regions.end()) {
            m_report(missingRegionLine(device, bar));
            return;
        }
        if (io->end > highestAddressablePort) {
            m_report(regionTooHighLine(device, *io));
            return;
        }
    }
    // The other regions are decoded where they can be; the card works without them.
    std::vector<IoRegion> regions;
    // An optional region above FFFF is dropped without a report, whereas the loop above rejects
    // the card for the same thing in BAR 2 or 3.
    std::copy_if(device.regions.begin(), device.regions.end(), std::back_inserter(regions),
                 [](const IoRegion &io) { return io.end <= highestAddressablePort; });
    // Compares each pair of the device's own regions once, then each region with the cards already
    // accepted, so the card with the lower address keeps the ports. Even an optional region that
    // overlaps rejects the card: regionFor returns the first match, and two owners of a port would
    // make the result depend on list order.
    for (size_t i = 0; i < regions.size(); ++i) {
        for (size_t j = 0; j < i; ++j)
            if (regions[i].overlaps(regions[j])) {
                m_report(overlapLine(device, regions[i], device, regions[j]));
                return;
            }
        for (const auto &card : m_cards)
            for (const auto &taken : card.regions)
                if (regions[i].overlaps(taken.io)) {
                    m_report(overlapLine(device, regions[i], card.device, taken.io));
                    return;
                }
    }
    Card card{device, {}};
    for (const auto &io : regions) {
        Region region{io, resourceFilePath(device, io.bar), {}, false};
        int error = 0;
        // An optional BAR whose file does not open is skipped silently. When a needed one fails,
        // the local card is destroyed and closes the files opened so far.
        if (region.file.open(region.path, error))
            card.regions.push_back(std::move(region));
        else if (io.bar == cardBaseBar || io.bar == calibrationBar) {
            m_report(openFailureLine(device, region.path, error));
            return;
        }
    }
    m_cards.push_back(std::move(card));
}

int32_t PciBackend::cardCount() const
{
    return static_cast<int32_t>(m_cards.size());
}

bool PciBackend::cardInfo(int32_t card, CardInfo &info) const
{
    if (card < 0 || card >= cardCount())
        return false;
    const Card &found = m_cards[card];
    char name[64];
    std::snprintf(name, sizeof name, "PCI card %04X at %s", found.device.deviceId, found.device.address.c_str());
    // regionOfBar cannot return null here, because addCard stores a card only with both needed
    // BARs open.
    info = {name, found.device.deviceId, regionOfBar(found, cardBaseBar)->io.start,
            regionOfBar(found, calibrationBar)->io.start, found.device.address};
    return true;
}

bool PciBackend::barBase(int32_t card, uint32_t bar, uint32_t &base) const
{
    if (card < 0 || card >= cardCount())
        return false;
    // Only opened regions are searched, so a BAR that addCard skipped gives false and leaves base
    // unchanged.
    const Region *region = regionOfBar(m_cards[card], bar);
    if (region)
        base = region->io.start;
    return region != nullptr;
}

uint32_t PciBackend::read(uint32_t port, PortWidth width)
{
    const auto size = static_cast<uint32_t>(width);
    if (Region *region = regionFor(port, size))
        return readIn(*region, port, width);
    // Not one region for the whole width: each byte on its own, as the bus would decode it.
    uint32_t value = 0;
    // Builds the value with the lowest port in the lowest byte. If one region ends at E8FF and
    // another starts at E900, a word read at E8FF that finds 34 and then 12 gives 1234.
    for (uint32_t i = 0; i < size; ++i) {
        // The sum is made in 64 bits so that a port near the top of the 32-bit range does not wrap
        // round to port 0.
        Region *region = regionFor(uint64_t(port) + i, 1);
        const uint32_t byte = region ? readIn(*region, port + i, PortWidth::Byte) : undecodedValue(PortWidth::Byte);
        value |= byte << (8 * i);
    }
    return value;
}

void PciBackend::write(uint32_t port, PortWidth width, uint32_t value)
{
    const auto size = static_cast<uint32_t>(width);
    if (Region *region = regionFor(port, size))
        return writeIn(*region, port, width, value);
    // Splits the value the way read joins it: 1234 written at E8FF sends 34 to E8FF and 12 to
    // E900. Bytes that no region decodes are dropped.
    for (uint32_t i = 0; i < size; ++i)
        if (Region *region = regionFor(uint64_t(port) + i, 1))
            writeIn(*region, port + i, PortWidth::Byte, (value >> (8 * i)) & 0xFF);
}

PciBackend::Region *PciBackend::regionFor(uint64_t port, uint32_t size)
{
    for (auto &card : m_cards)
        for (auto &region : card.regions)
            if (region.io.contains(port, size))
                return &region;
    return nullptr;
}

const PciBackend::Region *PciBackend::regionOfBar(const Card &card, uint32_t bar) const
{
    for (const auto &region : card.regions)
        if (region.io.bar == static_cast<int>(bar))
            return &region;
    return nullptr;
}

uint32_t PciBackend::readIn(Region &region, uint32_t port, PortWidth width)
{
    uint32_t value = undecodedValue(width);
    int error = 0;
    // The file offset counts from the region's start: port E810 in a region from E800 is offset 10
    // hexadecimal. One failure closes the whole region to later reads and writes, not just this
    // port, which keeps the report to a single line.
    if (!region.failed && !region.file.read(port - region.io.start, width, value, error)) {
        region.failed = true;
        m_report(accessFailureLine(region.path, port, error));
        value = undecodedValue(width);
    }
    return value;
}

void PciBackend::writeIn(Region &region, uint32_t port, PortWidth width, uint32_t value)
{
    int error = 0;
    // A failed write sets the same flag, so later reads of this region also return the undecoded
    // value.
    if (!region.failed && !region.file.write(port - region.io.start, width, value, error)) {
        region.failed = true;
        m_report(accessFailureLine(region.path, port, error));
    }
}

} // namespace veldrv
