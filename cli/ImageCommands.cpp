// calib-cli save and load: the calibration image file, with the calibration window's rules.
#include "BlockChanges.h"
#include "CalImageFile.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "HexText.h"
#include "History.h"
#include "Usage.h"

#include <QString>

#include <ostream>

namespace cli {

// The registers are read while the arguments of SaveCalImage are evaluated, so a reading that
// throws ends the command before the file is touched.
int saveCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"save", usage::save, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and FILE" : "FILE");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0], context.err);
        const CalRegisters registers{card.key.cardBase, card.calBase};
        SaveCalImage(QString::fromStdString(arguments.positional[1]), registers.ReadBlock());
        context.out << "Saved the calibration block of the card at " << cardmodel::hexText(card.key.cardBase) << " to "
                    << arguments.positional[1] << ".\n";
        return 0;
    });
}

int loadCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"load", usage::load, {}, {"--yes"}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and FILE" : "FILE");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0], context.err);
        // The file is read whole before the card is touched: a bad file writes nothing.
        const CalImage image = LoadCalImage(QString::fromStdString(arguments.positional[1]));
        // Held until the command returns, so the block read next, the changes confirmed and the
        // block written belong to one locked stretch.
        const cardmodel::CardLock lock = lockCard(card, "load", context);
        const CalRegisters registers{card.key.cardBase, card.calBase};
        const CalImage current = registers.ReadBlock();
        context.out << "Loading " << arguments.positional[1] << " onto the card at "
                    << cardmodel::hexText(card.key.cardBase) << ".\n";
        // The first two answers return before beginEntry, so a load that changes nothing, or is
        // declined, leaves no event in the history.
        switch (confirmChanges(current, image, "loaded", "load", arguments.flag("--yes"), context)) {
        case WriteAnswer::NothingToWrite: return 0;
        case WriteAnswer::No: return 1;
        case WriteAnswer::Yes: break;
        }
        // The order matters from here on. The entry receives the old block before WriteBlock
        // changes the card, so that block is on record if the write is cut short. What is kept as
        // left is read back from the registers and not copied from the image, so it shows what the
        // card holds. The entry is settled last, once both blocks are in it.
        const autocal::HistoryEntry entry = autocal::beginEntry(card.key, autocal::EntryKind::Load, current);
        registers.WriteBlock(image);
        autocal::keepAsLeft(entry, registers.ReadBlock());
        autocal::settleEntry(entry);
        context.out << "Loaded; the block the card held before is kept in " << entry.folder.string() << ".\n";
        return 0;
    });
}

} // namespace cli
