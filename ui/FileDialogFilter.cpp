/*
 * Cuts the pair string at its bars, rewrites each pair in Qt's "description (patterns)" form and
 * hands the list to the dialog.
 */
#include "FileDialogFilter.h"

#include <QFileDialog>

QStringList NameFilters(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // A description with no pattern part after it is dropped: "A|*.a|B" has three parts and gives
    // only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt separates patterns by spaces, so "*.bmp;*.dib" becomes "*.bmp *.dib".
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

void SetFilter(QFileDialog &dialog, const QString &pairs)
{
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = NameFilters(pairs);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
}
