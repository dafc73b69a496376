// Who a record names as operator when nobody is given: whoever is logged in.
#pragma once

#include <string>

namespace autocal {

// The user's login name, from the user database, else $USER, else "unknown".
std::string loginName();

} // namespace autocal
