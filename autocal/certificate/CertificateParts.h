// The sections of certificate.pdf, each drawn at the pages' cursor, for Certificate.cpp.
#pragma once

#include "CertificatePage.h"
#include "Record.h"

#include <QColor>

namespace autocal {

inline const QColor PassColour(0x2e, 0x7d, 0x32);
inline const QColor FailColour(0xc6, 0x28, 0x28);
inline const QColor IndeterminateColour(0xb2, 0x6a, 0x00);

QColor verdictColour(Verdict verdict);
// "mV" for a voltage range, "µA" for 4-20mA: the unit the tables print errors in.
QString smallUnit(const RunResult &result);
// A value in V or mA in the tables' unit, with three decimals; "-0.000" prints as "0.000".
QString smallValue(double value);

// The channels' errors as found and as left, each with its U, the trims and the verdicts.
void drawResultsTable(CertificatePages &pages, const RunResult &result);
// The uncertainty budget of the range, one line per judged step; nothing for a run without one.
void drawBudgetTable(CertificatePages &pages, const RunResult &result);
// A paragraph that wraps within the page, on the next page when it does not fit here.
void drawParagraph(CertificatePages &pages, const QString &text, const QFont &font, const QColor &colour);

} // namespace autocal
