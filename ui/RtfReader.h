#pragma once
#include <QByteArray>

class QTextDocument;

// Replaces the document's content with the text of a Rich Text Format document.
//
// Honoured: the font table and \f, sizes in half-points (\fs), \b, the colour table and \cf,
// paragraphs (\par), \emdash, \u with \uc, and the escapes \\ \{ \} \'hh (code page 1252).
// Other control words are skipped, as are the groups of destinations that hold no text.
// Any input is accepted: unbalanced braces, truncated control words and out-of-range numbers
// are read as far as they make sense, in one pass.
void ReadRtf(const QByteArray &rtf, QTextDocument &document);
