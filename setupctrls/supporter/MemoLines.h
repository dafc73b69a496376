#pragma once
#include <QString>

class QPlainTextEdit;
class QWidget;

// The multi-line text boxes of the supporter's windows, which hold lines of text.

// A read-only, word-wrapped text box with a vertical scroll bar at (8, 8), 305 x 89.
QPlainTextEdit *NewMemo(QWidget *parent, const QString &name);

// Replaces the text; CR LF, CR and LF each end a line.
void SetMemoText(QPlainTextEdit *memo, const QString &text);

// Adds a text as the next lines.
void AppendMemoLines(QPlainTextEdit *memo, const QString &text);
