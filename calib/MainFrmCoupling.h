// What the automatic calibration and history windows need of the calibration window: its
// selected card, and keeping its workflow away from the card while they use it.
#pragma once

#include "History.h"

#include <QString>

class TMainFrm;

// The selected card, when one is.
bool HasCard(const TMainFrm &frm);
autocal::CardKey SelectedCardKey(const TMainFrm &frm);
// "Vantor-16"
QString SelectedCardModel(const TMainFrm &frm);

// A trim step runs: its fields hold values the card does not hold yet.
bool InTrimStep(const TMainFrm &frm);
// Stops the output timer and keeps the user's hands off the window while another window
// uses the card; afterwards back to range selection, with every list and field showing
// what the card now holds.
void HoldWorkflow(TMainFrm &frm);
void ReleaseWorkflow(TMainFrm &frm);
