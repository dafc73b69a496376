// "Did you mean ...?" for a mistyped command or option.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The names that typed is a slip of: those nearest to it by edit distance (a swap of two
// neighbouring letters counting as one edit), when they are near enough that it is likely; none
// otherwise.
std::vector<std::string> closeNames(const std::string &typed, const std::vector<std::string> &names);

// "did you mean 'auto'?" (each of closeNames quoted by quote, joined by " or "), or empty.
std::string didYouMean(const std::string &typed, const std::vector<std::string> &names, const std::string &quote);

} // namespace cli
