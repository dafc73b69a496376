#include "LiveView.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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
    for (double &output : data.output)
        output = std::nan("");
}

LiveViewData *mapFile(const std::string &path, std::string &error)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info{};
    void *mapped = MAP_FAILED;
    // Only ever grown or cut to the one size, never emptied, so a process that has it mapped
    // while another creates it never finds its pages gone.
    if (fstat(fd, &info) == 0 && (info.st_size == sizeof(LiveViewData) || ftruncate(fd, sizeof(LiveViewData)) == 0))
        mapped = mmap(nullptr, sizeof(LiveViewData), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        error = "cannot map " + path + ": " + std::strerror(errno);
    close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<LiveViewData *>(mapped);
}

} // namespace

LiveView::LiveView(const std::string &path, uint32_t deviceId, uint32_t base, uint32_t bar3Base, uint32_t channels)
{
    std::string error;
    m_data = path.empty() ? &m_memory : mapFile(path, error);
    if (!m_data) {
        std::fprintf(stderr, "veldrv: %s; the live view stays inside this program\n", error.c_str());
        m_data = &m_memory;
    }
    if (!hasLayout(*m_data, base))
        startOver(*m_data, deviceId, base, bar3Base, channels);
    // The card set may have changed since the file was written; the header follows it.
    store(m_data->deviceId, deviceId);
    store(m_data->bar3Base, bar3Base);
    store(m_data->channels, channels);
}

LiveView::~LiveView()
{
    if (m_data != &m_memory)
        munmap(m_data, sizeof(LiveViewData));
}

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
