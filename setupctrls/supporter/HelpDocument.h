#pragma once
#include <QByteArray>
#include <QString>

// The help window's instructions as a Rich Text Format document. The multi-port flag adds the
// note on boards with several option groups, the list-hint flag the paragraph that points to
// the cards-installed command of the File menu.
QByteArray BuildHelpDocument(const QString &companyName, const QString &cardName,
                             const QString &seriesSuffix, bool multiPort, bool listHint);

// Text as it goes into the document: \ { } escaped, characters beyond 7-bit ASCII as \'hh in
// code page 1252 or \uN? beyond it, so a name always reads literally.
QByteArray RtfEscape(const QString &text);
