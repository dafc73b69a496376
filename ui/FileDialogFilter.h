#pragma once
#include <QStringList>

class QFileDialog;

// Translates a file-type filter of description and pattern pairs separated by
// vertical bars ("Text Files(*.txt)|*.txt|All Files(*.*)|*.*") into QFileDialog name
// filters. The pattern "*.*" means every file, as it does where such filters come from.
QStringList NameFilters(const QString &pairs);

// Gives dialog those filters, shown by their descriptions alone, the first one selected.
void SetFilter(QFileDialog &dialog, const QString &pairs);
