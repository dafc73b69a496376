#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// What the driver reports for one card index.
struct CardIds
{
    uint32_t DeviceId = 0;
    uint32_t Base = 0;    // I/O base from QueryCardInfo
    uint32_t BarBase = 0; // I/O base of BAR 3
};

// Everything a card-list entry says about its card.
struct SelectedCard
{
    uint16_t CardBase = 0; // output words and the selection reads
    uint16_t CalBase = 0;  // calibration block
    QString Title;         // caption of the title label
    int LastChannel = -1;  // channel count - 1
};

// Channel count of a supported device id; 0 for any other id.
int ChannelCount(uint32_t deviceId);

// The device identifiers of the supported cards, in ascending order.
std::vector<uint32_t> SupportedDeviceIds();

// "BASE: E800:E400:16": both bases as four uppercase hex digits, then the channel count.
QString CardListEntry(uint32_t base, uint32_t barBase, int channels);

// Entries for the supported cards among count cards, in the driver's order; query is
// asked once per index and not at all when count is 0 or less.
QStringList CardListEntries(int32_t count, const std::function<CardIds(int32_t)> &query);

// What the driver library reports for the card at index (0 .. GetNumCards() - 1).
CardIds QueryCardIds(int32_t index);

// CardListEntries over the cards the driver library knows.
QStringList EnumerateCards();

// The driver library's lines on what keeps cards from being used and what to do about it.
QStringList DriverMessageLines();

// Reads an entry back from its fixed character positions.
SelectedCard ParseCardListEntry(const QString &entry);

// Client height of the window for a card whose last channel is lastChannel.
int ClientHeight(int lastChannel);
