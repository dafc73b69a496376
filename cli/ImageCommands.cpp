// calib-cli save and load: the calibration image file, with the calibration window's rules.
#include "CalImageFile.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "HexText.h"
#include "History.h"
#include "Usage.h"

#include <QString>

#include <ostream>

namespace cli {


int saveCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"save", usage::save, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and FILE" : "FILE");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0]);
        const CalRegisters registers{card.key.cardBase, card.calBase};
        SaveCalImage(QString::fromStdString(arguments.positional[1]), registers.ReadBlock());
        context.out << "Saved the calibration block of the card at " << cardmodel::hexText(card.key.cardBase) << " to "
                    << arguments.positional[1] << ".\n";
        return 0;
    });
}

int loadCommand(const std::vector<std::string> &args, Context &context)
{
    return runCommand({"load", usage::load, {}, {}}, args, context, [&](const Arguments &arguments) {
        expectPositional(arguments, 2, 2, arguments.positional.empty() ? "BASE and FILE" : "FILE");
        const cardmodel::FoundCard card = requireCard(arguments.positional[0]);
        // The file is read whole before the card is touched: a bad file writes nothing.
        const CalImage image = LoadCalImage(QString::fromStdString(arguments.positional[1]));
        const cardmodel::CardLock lock = lockCard(card, "load", context);
        const CalRegisters registers{card.key.cardBase, card.calBase};
        const autocal::HistoryEntry entry =
            autocal::beginEntry(card.key, autocal::EntryKind::Load, registers.ReadBlock());
        registers.WriteBlock(image);
        autocal::keepAsLeft(entry, registers.ReadBlock());
        context.out << "Loaded " << arguments.positional[1] << " onto the card at " << cardmodel::hexText(card.key.cardBase)
                    << "; the block it held is kept in " << entry.folder.string() << ".\n";
        return 0;
    });
}

} // namespace cli
