// The line of a dialog that says why what was typed was refused.
#pragma once

class QLabel;
class QWidget;

// Plain, wrapped text with room for two lines, so the dialog keeps its size as a message comes
// and goes; named "ProblemLabel" for the tests.
QLabel *newProblemLabel(QWidget *parent);
