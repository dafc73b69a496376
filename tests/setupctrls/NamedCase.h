#pragma once
// Table cases carry a name, which names the test and stands for the case in failure messages.
#include <ostream>
#include <string>

namespace {

template <typename Case>
requires requires(const Case &c)
{
    c.name;
}
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

const auto caseName = [](const auto &info) { return std::string(info.param.name); };

}  // namespace
