#include "LoginName.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace autocal {
namespace {

// The bytes of a UTF-8 sequence that starts with lead; 0 for a byte no sequence starts with
// (a continuation byte, the lead of an overlong form or of something beyond U+10FFFF).
int sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return lead < 0xF5 ? 4 : 0;
}

// The characters of text, or nothing when it is not well-formed UTF-8: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
std::optional<std::u32string> decodeUtf8(const std::string &text)
{
    std::u32string characters;
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        const int length = sequenceLength(lead);
        if (length == 0 || i + static_cast<size_t>(length) > text.size())
            return std::nullopt;
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < Smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        characters += c;
        i += static_cast<size_t>(length);
    }
    return characters;
}

} // namespace

std::string loginName()
{
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_name)
        return entry->pw_name;
    const char *user = std::getenv("USER");
    return user ? user : "unknown";
}

std::string textProblem(const std::string &text, size_t maxCharacters, bool lineBreaks)
{
    const std::optional<std::u32string> characters = decodeUtf8(text);
    if (!characters)
        return "is not UTF-8 text (check the terminal's character set)";
    // C0 controls, DEL and C1 controls: what a terminal or a printer obeys instead of showing.
    if (std::any_of(characters->begin(), characters->end(), [&](char32_t c) {
            return (c < 0x20 && !(lineBreaks && c == '\n')) || (c >= 0x7F && c <= 0x9F);
        }))
        return lineBreaks ? "holds a control character (a tab or an escape)"
                          : "holds a control character (a tab, a line break or an escape)";
    if (std::all_of(characters->begin(), characters->end(), [](char32_t c) { return c == ' ' || c == '\n'; }))
        return "is blank";
    if (characters->size() > maxCharacters)
        return "is longer than " + std::to_string(maxCharacters) + " characters";
    return {};
}

std::string operatorNameProblem(const std::string &name)
{
    return textProblem(name, MaxOperatorName, false);
}

} // namespace autocal
