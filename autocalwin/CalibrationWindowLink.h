// What the automatic calibration and history windows need of the calibration window, and all
// they know of it: its selected card, keeping its workflow away from the card while they use
// it, and its range-switch diagram. The calibration program implements it over its window.
#pragma once

#include "CalRegisters.h"
#include "CardLock.h"
#include "CardLookup.h"

#include <optional>

class QImage;

class CalibrationWindowLink
{
public:
    virtual ~CalibrationWindowLink() = default;

    // The selected card as the driver reports it (device identifier, bases, model), when a
    // card is selected and the driver still reports it.
    virtual std::optional<cardmodel::FoundCard> selectedCard() const = 0;
    // A trim step runs: its fields hold values the card does not hold yet.
    virtual bool inTrimStep() const = 0;
    // Stops the output timer and keeps the user's hands off the window while another window
    // uses the card; afterwards back to range selection, with every list and field showing
    // what the card now holds.
    virtual void holdWorkflow() = 0;
    virtual void releaseWorkflow() = 0;
    // The selected card's lock for holder ("calib (restore)"), taken before another window
    // writes the card; throws CardBusy, naming the program that holds it.
    virtual cardmodel::CardLock lockCard(const std::string &holder) = 0;
    // The calibration window's range-switch diagram of a range index, into the top left
    // 31 x 30 pixels of canvas.
    virtual void drawRangeDiagram(QImage &canvas, int rangeIndex) const = 0;
};

// The registers of a card the driver reports.
inline CalRegisters CardRegisters(const cardmodel::FoundCard &card)
{
    return {card.key.cardBase, card.calBase};
}
