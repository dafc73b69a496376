/*
 * Keeps one card's ageing either in memory or in a file, and answers from a cached copy until the
 * file's identity changes. Writers go through the state-file helpers and leave the cache alone, so
 * the next look at the file picks up their change just as it does another process's. One mutex
 * covers reading, storing and clearing.
 */
#include "AgeingStore.h"

#include "Messages.h"
#include "StateFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace veldrv {
namespace {

// The change time is compared as well, because a file system may give a new file the inode number
// of a removed one.
bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

} // namespace

AgeingStore::AgeingStore(const StateFolder *folder, std::string name) : m_folder(folder), m_name(std::move(name))
{
}

CardAgeing AgeingStore::current() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_folder)
        return m_ageing;
    // One look at the name per output: the file is replaced, never rewritten, so a change shows as
    // another file.
    struct stat now{};
    if (fstatat(m_folder->fd(), m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        // Forgetting the old identity makes a file that appears later count as changed, so it is
        // read.
        m_seen = {};
        m_ageing = {};
        return m_ageing;
    }
    if (sameFile(now, m_seen))
        return m_ageing;
    std::array<uint8_t, ageingFileSize> bytes{};
    std::string error;
    // The decoder serves as the check on the contents, and the dereference below relies on Read
    // being returned for accepted contents alone.
    const StateRead read = readStateFile(
        *m_folder, m_name, bytes, [](std::span<const uint8_t> contents) { return decodeAgeing(contents).has_value(); },
        m_seen, error);
    if (read == StateRead::Failed)
        report("veldrv: " + error + "; the card counts as new");
    m_ageing = read == StateRead::Read ? *decodeAgeing(bytes) : CardAgeing{};
    if (read != StateRead::Read)
        m_seen = read == StateRead::Failed ? now : (struct stat){}; // a failure is told once per file
    return m_ageing;
}

bool AgeingStore::store(const CardAgeing &ageing, std::string &error)
{
    const std::lock_guard lock(m_mutex);
    if (!m_folder) {
        m_ageing = ageing;
        return true;
    }
    // With a folder, m_ageing is not touched here; setting it without m_seen would pair new values
    // with the old file's identity.
    return replaceStateFile(*m_folder, m_name, encodeAgeing(ageing), error);
}

bool AgeingStore::clear(std::string &error)
{
    const std::lock_guard lock(m_mutex);
    if (!m_folder) {
        m_ageing = {};
        return true;
    }
    return removeStateFile(*m_folder, m_name, error);
}

} // namespace veldrv
