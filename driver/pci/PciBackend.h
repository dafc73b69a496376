// Real cards on Linux: found under sysfs, their I/O ports reached through the kernel's
// per-BAR "resourceN" files, so no program needs raw port access (ioperm) or root.
#pragma once

#include "Backend.h"
#include "ResourceFile.h"
#include "SysfsPci.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veldrv {

class PciBackend final : public Backend {
public:
    // Receives each problem line (no line end); the library writes them to standard error.
    using Report = std::function<void(const std::string &line)>;

    // The family's cards of the vendor named by vendorSetting (VELDRV_PCI_VENDOR, hexadecimal)
    // under sysfsRoot (VELDRV_SYSFS_ROOT, which only the tests set; null or empty means /sys).
    // Without a usable vendor there are no cards, and report is told why.
    static std::unique_ptr<Backend> create(const char *vendorSetting, const char *sysfsRoot, const Report &report);

    // Every family device of vendor whose two I/O regions (BARs 2 and 3) lie within the 16-bit
    // ports, overlap nothing and can be opened; each device left out is reported in one line.
    PciBackend(const std::string &sysfsRoot, uint32_t vendor, Report report);

    int32_t cardCount() const override;
    bool cardInfo(int32_t card, CardInfo &info) const override;
    bool barBase(int32_t card, uint32_t bar, uint32_t &base) const override;
    uint32_t read(uint32_t port, PortWidth width) override;
    void write(uint32_t port, PortWidth width, uint32_t value) override;

private:
    struct Region {
        IoRegion io;         // the ports it decodes
        std::string path;    // its resourceN file
        ResourceFile file;   // that file, open for reading and writing
        bool failed = false; // an access failed (reported once): reads FF, takes no writes
    };
    struct Card {
        PciDevice device;            // identifiers and sysfs folder
        std::vector<Region> regions; // one per I/O BAR
    };

    // Adds the device when it has both BARs the family needs, none of its regions overlaps
    // another, and the resourceN files of those two BARs open (other I/O BARs are decoded when
    // their files open); otherwise reports why it is left out.
    void addCard(const PciDevice &device);
    // The region that decodes all size ports from port on, or null.
    Region *regionFor(uint64_t port, uint32_t size);
    const Region *regionOfBar(const Card &card, uint32_t bar) const;
    // One access at port, which lies with its whole width inside region.
    uint32_t readIn(Region &region, uint32_t port, PortWidth width);
    void writeIn(Region &region, uint32_t port, PortWidth width, uint32_t value);

    std::vector<Card> m_cards; // in PCI address order
    Report m_report;
};

} // namespace veldrv
