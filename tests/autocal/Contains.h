// Whether a text holds a part, for the tests' checks of messages and documents.
#pragma once

#include <string>

inline bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}
