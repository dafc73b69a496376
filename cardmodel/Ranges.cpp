#include "Ranges.h"

#include <array>

namespace cardmodel {
namespace {

// By range index, in the order of RangeTexts().
constexpr std::array<RangeEnds, rangeCount> Ends{{
    {0.0, 5.0, false},
    {0.0, 2.5, false},
    {0.0, 10.0, false},
    {-5.0, 5.0, false},
    {-2.5, 2.5, false},
    {-10.0, 10.0, false},
    {4.0, 20.0, true},
}};

} // namespace

const RangeEnds &rangeEnds(int range)
{
    return Ends.at(static_cast<size_t>(range));
}

std::string rangeText(int range)
{
    return RangeTexts().at(range).toStdString();
}

std::string rangeUnit(int range)
{
    return rangeEnds(range).current ? "mA" : "V";
}

std::optional<int> parseRange(const std::string &text)
{
    // Certificates and meters write the bipolar ranges with a plus-minus sign: "±10V".
    const QString wanted = QString::fromStdString(text).trimmed().replace(QChar(0x00B1), QStringLiteral("+/-"));
    const QStringList texts = RangeTexts();
    for (int range = 0; range < rangeCount; ++range) {
        if (texts[range].compare(wanted, Qt::CaseInsensitive) == 0)
            return range;
    }
    bool number = false;
    const int index = wanted.toInt(&number);
    if (number && index >= 0 && index < rangeCount && wanted.size() == 1)
        return index;
    return std::nullopt;
}

} // namespace cardmodel
