// calib-cli list and ranges: the cards and their range registers.
#include "Assets.h"
#include "CardRegister.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "HexText.h"
#include "Ranges.h"
#include "RecordsCommands.h"
#include "Usage.h"

#include <algorithm>
#include <optional>
#include <ostream>

namespace cli {


namespace {

// A channel number of the card, from "CH" in "CH=RANGE".
int parseChannel(const std::string &text, const cardmodel::FoundCard &card)
{
    // The -1 stays for anything but one or two digits, which keeps signs and spaces out and means
    // std::stoi can neither throw nor overflow. On a card with 16 channels "07" gives 7, while
    // "16", "-1" and "" are refused with the same message.
    int channel = -1;
    if (!text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos)
        channel = std::stoi(text);
    if (channel < 0 || channel >= card.channels)
        throw UsageError("no channel " + text + " on this card (channels 0 to " + std::to_string(card.channels - 1) +
                         ")");
    return channel;
}

// Reads the registers anew, so after a write the operator sees what the card holds and not what
// was asked for.
void showRanges(const cardmodel::FoundCard &card, std::ostream &out)
{
    const CalRegisters registers{card.key.cardBase, card.calBase};
    for (int channel = 0; channel < card.channels; ++channel) {
        const int range = registers.ReadRange(channel);
        out << "channel " << channel << ": ";
        // The register may hold a number that names no range; rangeText is called just for indexes
        // below rangeCount, and others are shown as the bare number.
        if (range < cardmodel::rangeCount)
            out << cardmodel::rangeText(range) << " (" << range << ")\n";
        else
            out << "no range (register holds " << range << ")\n";
    }
}

} // namespace

int listCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"list", usage::list, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 0, 0, "");
        const std::vector<cardmodel::FoundCard> cards = cardmodel::supportedCards();
        if (cards.empty())
            throw Failure("no supported card found");
        // The cards are listed whatever becomes of the store; their due dates only with it.
        std::vector<records::Asset> assets;
        // Tells a store that could not be read from a card without an asset: asset is null in both
        // cases, but dueText is still asked about the second.
        bool known = true;
        try {
            // The opened store is a temporary that lives until this statement ends, long enough
            // for the assets to be collected.
            assets = records::assets(*openRecords("list", context));
        } catch (const std::exception &error) {
            known = false;
            context.err << context.program << " list: no due dates: " << error.what() << '\n';
        }
        // Taken once, so that a list running past midnight judges the cards by the same day.
        const std::string today = records::todayUtc();
        for (const cardmodel::FoundCard &card : cards) {
            context.out << "BASE: " << cardmodel::hexText(card.key.cardBase) << ':' << cardmodel::hexText(card.calBase) << ':' << card.channels
                        << "  " << card.model << (card.pciSlot.empty() ? "" : "  " + card.pciSlot);
            // The station is part of the key because cards on different stations can have the same
            // base.
            const records::CardKey key{records::thisStation(), card.key.deviceId, card.key.cardBase};
            const records::Asset *asset = records::assetAt(assets, key);
            if (asset && !asset->tag.empty())
                context.out << "  " << asset->tag;
            if (known)
                context.out << "  due " << records::dueText(asset, today);
            context.out << '\n';
        }
        return 0;
    });
}

int rangesCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"ranges", usage::ranges, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 1, 1 + ChannelCapacity, "BASE");
        // The first argument is BASE; with nothing after it, wanted stays empty and the command
        // just shows the ranges.
        const std::vector<std::string> settings(arguments.positional.begin() + 1, arguments.positional.end());
        // Every argument is checked before the card is touched, so a typo sets nothing.
        std::vector<std::pair<int, int>> wanted; // channel, range
        // Looked up before the settings are parsed, since the channel numbers allowed depend on
        // the card.
        const cardmodel::FoundCard card = requireCard(arguments.positional[0], context.err);
        // A lone setting without "=" is meant for the whole card: "5" on a card with 16 channels
        // becomes 16 pairs, (0, 5) to (15, 5).
        if (settings.size() == 1 && settings[0].find('=') == std::string::npos) {
            const int range = requireRange(settings[0]);
            for (int channel = 0; channel < card.channels; ++channel)
                wanted.emplace_back(channel, range);
        } else {
            for (const std::string &setting : settings) {
                const size_t equals = setting.find('=');
                if (equals == std::string::npos)
                    throw UsageError("expected CH=RANGE, not " + setting);
                // Split at the first "=", so "3=5" gives channel 3 and range 5. A channel named
                // twice is kept twice and written in the order given.
                wanted.emplace_back(parseChannel(setting.substr(0, equals), card),
                                    requireRange(setting.substr(equals + 1)));
            }
        }
        // Declared outside the condition so that the lock lasts through both the writes and the
        // reading back. Showing the ranges alone takes no lock.
        std::optional<cardmodel::CardLock> lock;
        if (!wanted.empty())
            lock.emplace(lockCard(card, "ranges", context));
        const CalRegisters registers{card.key.cardBase, card.calBase};
        for (const auto &[channel, range] : wanted)
            registers.WriteRange(channel, range);
        showRanges(card, context.out);
        return 0;
    });
}

} // namespace cli
