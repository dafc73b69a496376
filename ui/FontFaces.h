#pragma once
#include <QFont>
#include <QString>

// The window descriptions name Windows faces; these are the installed faces with the closest metrics.

// Installed family for a face name ("Tahoma" -> "Liberation Sans"); other names are returned unchanged.
QString InstalledFontFamily(const QString &face);

// The font for a face name at a size in points.
QFont FaceFont(const QString &face, int points, bool bold = false);
