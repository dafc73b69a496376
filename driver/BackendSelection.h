// Chooses the backend by name (the value of VELDRV_BACKEND).
#pragma once

#include "Backend.h"

#include <memory>
#include <string>

namespace veldrv {

// An absent or empty name means the simulator. An unknown name gives a backend without
// cards and sets problem to the one line that explains why.
std::unique_ptr<Backend> createBackend(const char *name, std::string &problem);

} // namespace veldrv
