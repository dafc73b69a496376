#include "DesignFonts.h"

#include <QWidget>

#include <array>
#include <cmath>
#include <utility>

namespace {

const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 3> DesignedFaces = {{
    {QLatin1StringView("MS Sans Serif"), QLatin1StringView("Liberation Sans")},
    {QLatin1StringView("Tahoma"), QLatin1StringView("Liberation Sans")},
    {QLatin1StringView("Verdana"), QLatin1StringView("DejaVu Sans")},
}};

void UsePixelSize(QWidget *widget)
{
    if (!widget->testAttribute(Qt::WA_SetFont))
        return;
    QFont font = widget->font();
    if (font.pointSizeF() <= 0)
        return;
    font.setPixelSize(DesignPixelSize(font.pointSizeF()));
    widget->setFont(font);
}

} // namespace

QString InstalledFontFamily(const QString &face)
{
    for (const auto &[designed, installed] : DesignedFaces) {
        if (face.compare(designed, Qt::CaseInsensitive) == 0)
            return installed;
    }
    return face;
}

QFont DesignFont(const QString &face, qreal points, bool bold)
{
    QFont font(InstalledFontFamily(face));
    font.setPixelSize(DesignPixelSize(points));
    font.setBold(bold);
    return font;
}

void UseDesignFontFamilies()
{
    for (const auto &[designed, installed] : DesignedFaces)
        QFont::insertSubstitution(designed, installed);
}

int DesignPixelSize(qreal points)
{
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

void UseDesignFontPixels(QWidget *root)
{
    // Parents first, so that children without a font of their own inherit pixel sizes.
    UsePixelSize(root);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children)
        UsePixelSize(child);
}
