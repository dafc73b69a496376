/*
 * Asks the user database for the real user ID first, so a changed $USER matters only when that
 * lookup fails.
 */
#include "LoginName.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace autocal {

std::string loginName()
{
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return entry->pw_name;
    const char *user = std::getenv("USER");
    return user ? user : "unknown";
}

} // namespace autocal
