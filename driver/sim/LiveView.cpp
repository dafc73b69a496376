/*
 * Publishes a card's words, range registers and outputs through a shared file mapping, or through
 * a private structure of the same layout when there is no mapping. The constructor picks the
 * storage, starts it over if its header does not fit, and refreshes the rest of the header. After
 * that, accessors and setters work through one pointer and need not know which storage is behind
 * it.
 */
#include "LiveView.h"

#include "Messages.h"
#include "StateFile.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace veldrv {
namespace {

constexpr char liveViewMagic[8] = {'V', 'E', 'L', 'D', 'R', 'V', 'L', 'V'};

// Fields are shared with other processes: each is read and written whole.
template <typename T> T load(const T &field)
{
    return std::atomic_ref<T>(const_cast<T &>(field)).load(std::memory_order_relaxed);
}

template <typename T> void store(T &field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// The device identifier, BAR 3 base and channel count are left out on purpose: a difference there
// is put right by the constructor without losing the output words.
bool hasLayout(const LiveViewData &data, uint32_t base)
{
    return std::memcmp(data.magic, liveViewMagic, sizeof liveViewMagic) == 0 && data.version == liveViewVersion &&
           data.base == base;
}

void startOver(LiveViewData &data, uint32_t deviceId, uint32_t base, uint32_t bar3Base, uint32_t channels)
{
    data = LiveViewData{};
    std::memcpy(data.magic, liveViewMagic, sizeof liveViewMagic);
    data.version = liveViewVersion;
    data.deviceId = deviceId;
    data.base = base;
    data.bar3Base = bar3Base;
    data.channels = channels;
    // Zero would read as a real output of 0, so NaN stands until the first setOutput.
    for (double &output : data.output)
        output = std::nan("");
}

LiveViewData *mapFile(const StateFolder &folder, const std::string &name, const LiveViewData &fresh,
                      std::string &error)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(&fresh);
    const int fd = openStateFile(folder, name, std::span(bytes, sizeof fresh), error);
    if (fd < 0)
        return nullptr;
    // The file's blocks are reserved, so no store into the mapping can fault on a full disk.
    void *mapped = mmap(nullptr, sizeof(LiveViewData), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The message is built before close, which could change errno.
    if (mapped == MAP_FAILED)
        error = "cannot map " + folder.file(name) + ": " + std::strerror(errno);
    // A mapping stays valid after its descriptor is closed, so just the pointer has to be kept.
    close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<LiveViewData *>(mapped);
}

} // namespace

LiveView::LiveView(const StateFolder *folder, const std::string &name, uint32_t deviceId, uint32_t base,
                   uint32_t bar3Base, uint32_t channels)
{
    LiveViewData fresh;
    startOver(fresh, deviceId, base, bar3Base, channels);
    std::string error;
    m_data = folder ? mapFile(*folder, name, fresh, error) : &m_memory;
    if (!m_data) {
        report("veldrv: " + error + "; the live view stays inside this program");
        m_data = &m_memory;
    }
    // The memory view arrives here all zero and fails the magic test, so it gets its header and
    // NaN outputs by the same path as a file with a foreign header.
    if (!hasLayout(*m_data, base))
        startOver(*m_data, deviceId, base, bar3Base, channels);
    // The card set may have changed since the file was written; the header follows it.
    store(m_data->deviceId, deviceId);
    store(m_data->bar3Base, bar3Base);
    store(m_data->channels, channels);
}

LiveView::~LiveView()
{
    // m_memory is a member and goes with the object; just a real mapping has to be given back.
    if (m_data != &m_memory)
        munmap(m_data, sizeof(LiveViewData));
}

// Channels are not checked here or in the setters: the caller must keep them within 0 to
// maxChannels - 1.
uint16_t LiveView::word(int channel) const { return load(m_data->word[channel]); }
uint8_t LiveView::rangeRegister(int channel) const { return load(m_data->rangeRegister[channel]); }
double LiveView::output(int channel) const { return load(m_data->output[channel]); }

void LiveView::setWord(int channel, uint16_t word)
{
    store(m_data->word[channel], word);
}

void LiveView::setOutput(int channel, uint8_t rangeRegister, double output)
{
    store(m_data->rangeRegister[channel], rangeRegister);
    store(m_data->output[channel], output);
}

} // namespace veldrv
