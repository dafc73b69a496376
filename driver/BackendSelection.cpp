/*
 * Turns the value of VELDRV_BACKEND into a backend object and keeps the one the whole library
 * shares. Creation hands a problem back as text, and activeBackend() reports it.
 */
#include "BackendSelection.h"

#include "Messages.h"
#include "NoCardsBackend.h"
#include "pci/PciBackend.h"
#include "sim/SimBackend.h"

#include <cstdlib>
#include <string_view>

namespace veldrv {

std::unique_ptr<Backend> createBackend(const char *name, std::string &problem)
{
    // A string_view must not be built from a null pointer, which getenv gives for an unset
    // variable.
    const std::string_view chosen = name ? name : "";
    if (chosen.empty() || chosen == "sim")
        return SimBackend::fromEnvironment();
    if (chosen == "pci")
        return PciBackend::create(std::getenv("VELDRV_PCI_VENDOR"), std::getenv("VELDRV_SYSFS_ROOT"),
                                  [](const std::string &line) { report(line); });
    problem = "veldrv: VELDRV_BACKEND=\"" + std::string(chosen) +
              "\" names no backend (known: sim, pci); no cards are available";
    return std::make_unique<NoCardsBackend>();
}

Backend &activeBackend()
{
    // Runs once, on the first call, even with several threads; later changes to the environment
    // have no effect.
    static const std::unique_ptr<Backend> backend = [] {
        std::string problem;
        auto chosen = createBackend(std::getenv("VELDRV_BACKEND"), problem);
        if (!problem.empty())
            report(problem);
        return chosen;
    }();
    return *backend;
}

} // namespace veldrv
