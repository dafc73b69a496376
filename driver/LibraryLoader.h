// Loading a shared library by name and looking up its entry points: the one platform-specific
// piece of the run-time binding.
#pragma once

#include <string>

namespace veldrv {

// File name of the driver library on this platform, found through the system's usual search.
#if defined(_WIN32)
inline constexpr const char *driverLibraryName = "VELDRV.dll";
#else
inline constexpr const char *driverLibraryName = "libveldrv.so.1";
#endif

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    // A handle of the loaded library, or null when it cannot be loaded. Handles are never
    // released: what was looked up in them stays callable for the life of the program.
    virtual void *load() = 0;
    // The entry point of that name, or null when the library lacks it.
    virtual void *lookUp(void *handle, const char *name) = 0;
};

class PlatformLibraryLoader final : public LibraryLoader {
public:
    explicit PlatformLibraryLoader(std::string libraryName = driverLibraryName) : m_libraryName(std::move(libraryName)) {}
    void *load() override;
    void *lookUp(void *handle, const char *name) override;

private:
    std::string m_libraryName; // file name, or a path in tests
};

} // namespace veldrv
