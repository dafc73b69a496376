// Who a record names as operator: the name given, once it is fit for a record and a
// certificate, or whoever is logged in.
#pragma once

#include <cstddef>
#include <string>

namespace autocal {

// The most characters an operator's name may have: a certificate shows it on one line.
inline constexpr int MaxOperatorName = 64;

// The user's login name, from the user database, else $USER, else "unknown".
std::string loginName();

// What makes text unfit for a record and a certificate, e.g. "is not UTF-8 text", "holds a
// control character", "is blank", "is longer than N characters"; empty when it is fit. Line
// breaks are allowed only where lineBreaks says so. The text is never repeated in the answer:
// it may hold what a terminal obeys.
std::string textProblem(const std::string &text, size_t maxCharacters, bool lineBreaks);

// What makes name unfit to stand in a record as the operator, e.g. "is not UTF-8 text"; empty
// when it is fit. The name is never repeated in the answer: it may hold what a terminal obeys.
std::string operatorNameProblem(const std::string &name);

} // namespace autocal
