// Numbers typed on veldrv-sim dmm's command line: the whole text is the number, nothing more.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace veldrv::dmm {

template <typename Number>
std::optional<Number> parseNumber(std::string_view text)
{
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace veldrv::dmm
