// The way to the automatic calibration must leave the calibration window as it is.
#pragma once

// Takes two calibration windows on the card at cardIndex of the card list, one of them with
// the automatic calibration's button, through every workflow state, and checks that each
// control of the window keeps its place, size, visibility, state and tab order, and that the
// button is visible inside the window over no control.
void ExpectEntryLeavesWindowAsIs(int cardIndex);
