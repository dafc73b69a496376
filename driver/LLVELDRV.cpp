#include "LLVELDRV.h"

#include <algorithm>

namespace LLVELDRV {

void DriverBinding::BindDriverLibrary()
{
    if (m_bound)
        return;
    void *library = m_loader.load();
    if (!library)
        return;
    for (int index = 0; index < EntryPointCount; ++index)
        m_slots[index] = m_loader.lookUp(library, EntryPointNames[index]);
    m_bound = std::all_of(m_slots.begin(), m_slots.end(), [](EntryPoint slot) { return slot != nullptr; });
}

int32_t DriverBinding::NumCards() const
{
    const auto getNumCards = reinterpret_cast<GetNumCardsProc>(m_slots[0]);
    return getNumCards ? getNumCards() : 0;
}

std::string DriverMessages(veldrv::LibraryLoader &loader)
{
    void *library = loader.load();
    const auto messages = library ? reinterpret_cast<MessagesProc>(loader.lookUp(library, MessagesEntryPoint)) : nullptr;
    const char *text = messages ? messages() : nullptr;
    return text ? text : "";
}

namespace {

veldrv::PlatformLibraryLoader &programLoader()
{
    static veldrv::PlatformLibraryLoader loader;
    return loader;
}

DriverBinding &programBinding()
{
    static DriverBinding binding(programLoader());
    return binding;
}

} // namespace

void BindDriverLibrary() { programBinding().BindDriverLibrary(); }
bool DriverBound() { return programBinding().DriverBound(); }
EntryPoint Slot(int index) { return programBinding().Slot(index); }
int32_t BoundNumCards() { return programBinding().NumCards(); }
std::string DriverMessages() { return DriverMessages(programLoader()); }

} // namespace LLVELDRV
