// One writer per card, machine-wide: a program that writes a card's calibration block or range
// registers holds the card's lock while it does. The lock is flock on a file per card base in a
// folder every user can write, so it works between users and between the simulated and the real
// cards at one base, and the kernel releases it when its holder ends, however it ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace cardmodel {

// Another program holds the card; what() names it in one line, for example "the card at E800 is
// in use by calib-cli auto (process 4242, user alice) since 2026-12-16 14:02 UTC".
class CardBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CardLock {
public:
    // Takes the lock of the card at cardBase for holder ("calib-cli auto") without waiting.
    // Throws CardBusy when another program holds it, std::runtime_error when the lock file is
    // not a plain file or has other names (hard links). The file is only emptied and written
    // once the lock is held. With no usable lock folder the card is not guarded: unguarded()
    // says why.
    CardLock(uint16_t cardBase, const std::string &holder);
    ~CardLock();
    CardLock(CardLock &&other) noexcept;
    CardLock &operator=(CardLock &&other) noexcept;
    CardLock(const CardLock &) = delete;
    CardLock &operator=(const CardLock &) = delete;

    // Why other programs are not kept off the card; empty when the lock is held.
    const std::string &unguarded() const { return m_unguarded; }

private:
    void release();

    int m_fd = -1;
    std::string m_unguarded;
};

// The folder of the lock files: VELDRV_LOCK_DIR when set, else the first of /run/lock, /var/lock
// and /tmp that is a folder this user can write; empty when none is.
std::filesystem::path lockFolder();

// "the card at E800 is in use by ..." from what a holder wrote into the lock file.
std::string busyText(uint16_t cardBase, const std::string &lockFileText);

} // namespace cardmodel
