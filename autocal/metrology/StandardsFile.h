// The registry of the lab's reference meters: standards.json beside the calibration history
// ($XDG_DATA_HOME/kordel-cards/, default ~/.local/share/...), a file of the user's own. It is
// read as the history is (a plain file, no link followed, in a folder only its owner can
// write) and replaced whole, durably, so it holds either the old list or the new one.
#pragma once

#include "Standards.h"

#include <QJsonObject>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace autocal {

inline constexpr int StandardsFormat = 1;

std::filesystem::path standardsFile();

// The registry's text and back. parseStandardsJson refuses a newer format, a field it does not
// know the form of and an entry makeStandard would refuse, with StandardError naming it.
std::string standardsJson(const std::vector<Standard> &standards);
std::vector<Standard> parseStandardsJson(const std::string &text);

// One standard as the registry and the run's record hold it.
QJsonObject standardObject(const Standard &standard);
// where names the object in messages ("standards[2]"). Throws StandardError.
Standard standardFromObject(const QJsonObject &object, const std::string &where);

// The registered standards, none when there is no registry yet. Throws std::runtime_error
// naming the file and what is wrong with it.
std::vector<Standard> readStandards(const std::filesystem::path &file = standardsFile());
// Reads the registry, applies change and writes it back, with other programs that change it
// kept waiting meanwhile, so no change is lost. Nothing is written when change throws.
void changeStandards(const std::function<void(std::vector<Standard> &)> &change,
                     const std::filesystem::path &file = standardsFile());

} // namespace autocal
