/*
 * Lists the supported cards as text entries and turns a chosen entry back into base addresses and
 * a channel count. EnumerateCards runs QueryCardIds for each driver index through CardListEntries.
 * The entry text itself carries the data, so CardListEntry and ParseCardListEntry must change
 * together.
 */
#include "CardList.h"

#include "LLVELDRV.h"
#include "veldrv.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<uint32_t, int>, 5> SupportedCards{{
    {0x48D0, 2},
    {0x48D8, 4},
    {0x48E0, 6},
    {0x48E8, 8},
    {0x48F0, 16},
}};

QString Hex4(uint32_t value)
{
    // Exactly four digits, 0x300 as 0300, keep the later fields at the positions the parser
    // expects.
    return QStringLiteral("%1").arg(value & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

int ChannelCount(uint32_t deviceId)
{
    for (const auto &[id, channels] : SupportedCards) {
        if (id == deviceId)
            return channels;
    }
    return 0;
}

std::vector<uint32_t> SupportedDeviceIds()
{
    std::vector<uint32_t> ids;
    for (const auto &card : SupportedCards)
        ids.push_back(card.first);
    return ids;
}

QString CardListEntry(uint32_t base, uint32_t barBase, int channels)
{
    // The channel count comes last because its length varies.
    return QStringLiteral("BASE: ") + Hex4(base) + QLatin1Char(':') + Hex4(barBase) + QLatin1Char(':')
           + QString::number(channels);
}

QStringList CardListEntries(int32_t count, const std::function<CardIds(int32_t)> &query)
{
    QStringList entries;
    for (int32_t i = 0; i < count; ++i) {
        const CardIds card = query(i);
        // A count of 0 marks an unsupported card, which is left out, so a position in the list
        // need not match the driver's index.
        if (const int channels = ChannelCount(card.DeviceId))
            entries << CardListEntry(card.Base, card.BarBase, channels);
    }
    return entries;
}

CardIds QueryCardIds(int32_t index)
{
    CardIds card;
    QueryCardInfo(index, &card.DeviceId, &card.Base, nullptr, nullptr);
    QueryBARBase(index, 3, &card.BarBase);
    return card;
}

QStringList EnumerateCards()
{
    return CardListEntries(GetNumCards(), QueryCardIds);
}

QStringList DriverMessageLines()
{
    return QString::fromStdString(LLVELDRV::DriverMessages()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

SelectedCard ParseCardListEntry(const QString &entry)
{
    // Positions counted from 1: 7-10 card base, 12-15 BAR 3 base, 17 on channel count.
    SelectedCard card;
    // "BASE: E800:EC00:16" gives card base E800, calibration base EC00, title "Vantor-16
    // Calibration" and last channel 15.
    card.CardBase = static_cast<uint16_t>(entry.mid(6, 4).toUInt(nullptr, 16));
    card.CalBase = static_cast<uint16_t>(entry.mid(11, 4).toUInt(nullptr, 16));
    card.Title = QStringLiteral("Vantor-") + entry.mid(16, 3) + QStringLiteral(" Calibration");
    card.LastChannel = entry.mid(16).toInt() - 1;
    return card;
}

int ClientHeight(int lastChannel)
{
    // Whole-number division adds 40 for each further group of four channels: last channel 3 gives
    // 273, last channel 15 gives 393.
    return (lastChannel / 4) * 40 + 273;
}
