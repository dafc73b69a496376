// A card's ageing, kept in a file beside its calibration block; a card without the file is new.
#pragma once

#include "Ageing.h"
#include "StateDirectory.h"

#include <mutex>
#include <string>
#include <sys/stat.h>

namespace veldrv {

class AgeingStore {
public:
    // The ageing in the file name in folder; without a folder it lives in memory only.
    AgeingStore(const StateFolder *folder, std::string name);

    // As the file holds it now: another process may have aged the card or made it new since.
    // A file that cannot be read counts as new, with one line on standard error.
    CardAgeing current() const;
    // Replaces the file in one step; false with error set to one line when it cannot.
    bool store(const CardAgeing &ageing, std::string &error);
    // The card is new again: the file is removed.
    bool clear(std::string &error);

private:
    const StateFolder *m_folder;  // folder of the file, or null
    std::string m_name;           // the file's name in it
    mutable std::mutex m_mutex;   // guards the two below: outputs are worked out on any thread
    mutable struct stat m_seen{}; // the file last read, all zero when there was none
    mutable CardAgeing m_ageing;  // what it held, or the ageing itself without a folder
};

} // namespace veldrv
