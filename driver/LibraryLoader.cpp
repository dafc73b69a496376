/*
 * Wraps the system's calls for loading a library and finding a symbol, for Windows and for dlopen
 * platforms.
 */
#include "LibraryLoader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace veldrv {

void *PlatformLibraryLoader::load()
{
#if defined(_WIN32)
    return LoadLibraryA(m_libraryName.c_str());
#else
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    return dlopen(m_libraryName.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void *PlatformLibraryLoader::lookUp(void *handle, const char *name)
{
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
#else
    return dlsym(handle, name);
#endif
}

} // namespace veldrv
