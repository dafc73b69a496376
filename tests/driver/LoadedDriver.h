/*
 * Opens the driver library on demand and hands out its functions as a table of typed pointers. The
 * first load() fills the table, and later calls return the same one until unload() drops the
 * handle, which the destructor does too. To see a changed environment, a test unloads, checks that
 * this returned true, sets the variables and loads again. The table lives inside the object and
 * its pointers lead into the library, so neither may be used after unload().
 */
#pragma once
// The driver library loaded afresh from its build path, so that it reads the environment a
// test has just set, with the entry points the tests call.
#include "veldrv.h"

#include <dlfcn.h>
#include <stdexcept>

// The types are taken from veldrv.h, so a changed signature reaches the tests by itself. Each
// member must bear the exported name, because load() uses it both as the member and as the symbol
// to find.
struct DriverApi {
    decltype(&::GetNumCards) GetNumCards;
    decltype(&::QueryCardInfo) QueryCardInfo;
    decltype(&::QueryBARBase) QueryBARBase;
    decltype(&::InPortB) InPortB;
    decltype(&::OutPortB) OutPortB;
    decltype(&::InPort) InPort;
    decltype(&::OutPort) OutPort;
    decltype(&::InPortL) InPortL;
    decltype(&::OutPortL) OutPortL;
    decltype(&::InPortDWord) InPortDWord;
    decltype(&::OutPortDWord) OutPortDWord;
    decltype(&::RelInPortB) RelInPortB;
    decltype(&::RelOutPortB) RelOutPortB;
    decltype(&::RelInPort) RelInPort;
    decltype(&::RelOutPort) RelOutPort;
    decltype(&::RelInPortDWord) RelInPortDWord;
    decltype(&::RelOutPortL) RelOutPortL;
    decltype(&::WaitForIRQ) WaitForIRQ;
    decltype(&::WDGReadTemp) WDGReadTemp;
    decltype(&::veldrv_messages) veldrv_messages;
    decltype(&::veldrv_card_slot) veldrv_card_slot;
};

class LoadedDriver {
public:
    LoadedDriver() = default;
    LoadedDriver(const LoadedDriver &) = delete;
    LoadedDriver &operator=(const LoadedDriver &) = delete;
    ~LoadedDriver() { unload(); }

    // Loads the library unless it is loaded already.
    const DriverApi &load()
    {
        if (m_handle)
            return m_api;
        // RTLD_NOW makes an unresolved symbol fail here rather than at some later call.
        m_handle = dlopen(VELDRV_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            throw std::runtime_error(dlerror());
#define VELDRV_RESOLVE(name) m_api.name = reinterpret_cast<decltype(m_api.name)>(dlsym(m_handle, #name))
        VELDRV_RESOLVE(GetNumCards);
        VELDRV_RESOLVE(QueryCardInfo);
        VELDRV_RESOLVE(QueryBARBase);
        VELDRV_RESOLVE(InPortB);
        VELDRV_RESOLVE(OutPortB);
        VELDRV_RESOLVE(InPort);
        VELDRV_RESOLVE(OutPort);
        VELDRV_RESOLVE(InPortL);
        VELDRV_RESOLVE(OutPortL);
        VELDRV_RESOLVE(InPortDWord);
        VELDRV_RESOLVE(OutPortDWord);
        VELDRV_RESOLVE(RelInPortB);
        VELDRV_RESOLVE(RelOutPortB);
        VELDRV_RESOLVE(RelInPort);
        VELDRV_RESOLVE(RelOutPort);
        VELDRV_RESOLVE(RelInPortDWord);
        VELDRV_RESOLVE(RelOutPortL);
        VELDRV_RESOLVE(WaitForIRQ);
        VELDRV_RESOLVE(WDGReadTemp);
        VELDRV_RESOLVE(veldrv_messages);
        VELDRV_RESOLVE(veldrv_card_slot);
#undef VELDRV_RESOLVE
        return m_api;
    }

    // Unloads the library; false when it stayed loaded, so a next load would not start afresh.
    bool unload()
    {
        if (!m_handle)
            return true;
        dlclose(m_handle);
        m_handle = nullptr;
        // RTLD_NOLOAD gives a handle only if the library is still resident. That handle counts as
        // another reference, so it has to be closed again below.
        void *still = dlopen(VELDRV_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (!still)
            return true;
        dlclose(still);
        return false;
    }

private:
    void *m_handle = nullptr;
    DriverApi m_api{};
};
