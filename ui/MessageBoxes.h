#pragma once
// The small modal boxes that editing tools show: an error with an OK button and a question with
// Yes and No. Both are captioned as the kind of box they are.
#include <QString>

class QWidget;

void ShowErrorBox(QWidget *parent, const QString &text);

// True when the user answers Yes.
bool AskConfirmation(QWidget *parent, const QString &text);
