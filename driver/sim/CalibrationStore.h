// A card's calibration block, kept in a 256-byte file so that it outlives the program.
#pragma once

#include "CalibrationBlock.h"
#include "StateDirectory.h"

#include <cstdint>
#include <string>

namespace veldrv {

class CalibrationStore {
public:
    // Opens the file name in folder as openStateFile does, making it from factory when missing
    // or damaged. When the file cannot be used the block lives in memory only, with one line on
    // standard error; without a folder it lives in memory only without a word.
    CalibrationStore(const StateFolder *folder, const std::string &name, const CalibrationBlock &factory);
    ~CalibrationStore();
    CalibrationStore(const CalibrationStore &) = delete;
    CalibrationStore &operator=(const CalibrationStore &) = delete;

    // Reads go to the file each time, so changes by another process show at once.
    uint8_t read(int offset) const;
    // The byte is in the file when this returns; killing the process afterwards loses nothing.
    void write(int offset, uint8_t value);
    CalibrationBlock block() const;
    // Rewrites the whole block in place with the factory contents.
    void resetToFactory();

    // The block's file; empty when it lives in memory only.
    const std::string &path() const { return m_path; }

private:
    bool writeAll(const CalibrationBlock &block);

    std::string m_path;          // the block's file, or empty
    CalibrationBlock m_factory;  // contents for a new file
    CalibrationBlock m_memory{}; // the block while the file cannot be used
    int m_fd = -1;               // open file, or -1 when the block lives in memory
};

} // namespace veldrv
