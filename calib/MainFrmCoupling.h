// What the automatic calibration and history windows need of the calibration window: its
// selected card, and keeping its workflow away from the card while they use it.
#pragma once

#include "CardLookup.h"

#include <optional>

class TMainFrm;

// The selected card as the driver reports it (device identifier, bases, model), when a card is
// selected and the driver still reports it.
std::optional<cli::FoundCard> SelectedDriverCard(const TMainFrm &frm);

// A trim step runs: its fields hold values the card does not hold yet.
bool InTrimStep(const TMainFrm &frm);
// Stops the output timer and keeps the user's hands off the window while another window
// uses the card; afterwards back to range selection, with every list and field showing
// what the card now holds.
void HoldWorkflow(TMainFrm &frm);
void ReleaseWorkflow(TMainFrm &frm);
