#include "BackendSelection.h"

#include "NoCardsBackend.h"
#include "sim/SimBackend.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace veldrv {

std::unique_ptr<Backend> createBackend(const char *name, std::string &problem)
{
    const std::string_view chosen = name ? name : "";
    if (chosen.empty() || chosen == "sim")
        return SimBackend::fromEnvironment();
    problem = "veldrv: VELDRV_BACKEND=\"" + std::string(chosen) +
              "\" names no backend (known: sim); no cards are available";
    return std::make_unique<NoCardsBackend>();
}

Backend &activeBackend()
{
    static const std::unique_ptr<Backend> backend = [] {
        std::string problem;
        auto chosen = createBackend(std::getenv("VELDRV_BACKEND"), problem);
        if (!problem.empty())
            std::fprintf(stderr, "%s\n", problem.c_str());
        return chosen;
    }();
    return *backend;
}

} // namespace veldrv
