#include "Suggestion.h"

#include <algorithm>

namespace cli {
namespace {

// Edits that turn a into b: insertions, deletions, substitutions and swaps of neighbours.
size_t editDistance(const std::string &a, const std::string &b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

std::vector<std::string> closeNames(const std::string &typed, const std::vector<std::string> &names)
{
    // One slip in a short word, two in a longer one: more and any word would match some name.
    const size_t allowed = typed.size() >= 6 ? 2 : 1;
    size_t best = allowed + 1;
    std::vector<std::string> closest;
    for (const std::string &name : names) {
        const size_t distance = editDistance(typed, name);
        if (distance < best) {
            best = distance;
            closest.clear();
        }
        if (distance == best)
            closest.push_back(name);
    }
    return closest;
}

std::string didYouMean(const std::string &typed, const std::vector<std::string> &names, const std::string &quote)
{
    std::string text;
    for (const std::string &name : closeNames(typed, names))
        text += (text.empty() ? "did you mean " : " or ") + quote + name + quote;
    return text.empty() ? text : text + "?";
}

} // namespace cli
