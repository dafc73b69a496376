/*
 * Registers font substitutions with Qt and rewrites point sizes as pixel sizes through a widget
 * tree.
 */
#include "DesignFonts.h"

#include <QFont>
#include <QWidget>

#include <cmath>

void UseDesignFontFamilies()
{
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
}

int DesignPixelSize(qreal points)
{
    return static_cast<int>(std::lround(points * 96.0 / 72.0));
}

namespace {

void UsePixelSize(QWidget *widget)
{
    // Only a widget with a font of its own has this attribute; setting a font on the others would
    // cut them off from later inheritance.
    if (!widget->testAttribute(Qt::WA_SetFont))
        return;
    QFont font = widget->font();
    // pointSizeF is -1 for a font sized in pixels, so a second pass changes nothing.
    if (font.pointSizeF() <= 0)
        return;
    font.setPixelSize(DesignPixelSize(font.pointSizeF()));
    widget->setFont(font);
}

} // namespace

void UseDesignFontPixels(QWidget *root)
{
    // Parents first, so that children without a font of their own inherit pixel sizes.
    UsePixelSize(root);
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children)
        UsePixelSize(child);
}
