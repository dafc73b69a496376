/*
 * Looks a face name up in a small fixed table, ignoring case, and builds a QFont from the result.
 */
#include "FontFaces.h"

#include <array>
#include <utility>

QString InstalledFontFamily(const QString &face)
{
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 3> kFaces = {{
        {QLatin1StringView("MS Sans Serif"), QLatin1StringView("Liberation Sans")},
        {QLatin1StringView("Tahoma"), QLatin1StringView("Liberation Sans")},
        {QLatin1StringView("Verdana"), QLatin1StringView("DejaVu Sans")},
    }};
    for (const auto &[windowsFace, installed] : kFaces) {
        if (face.compare(windowsFace, Qt::CaseInsensitive) == 0)
            return installed;
    }
    // Qt picks a substitute itself when a family passed through here is not installed.
    return face;
}

QFont FaceFont(const QString &face, int points, bool bold)
{
    QFont font(InstalledFontFamily(face));
    // The size must be above zero; QFont rejects others with a warning.
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}
