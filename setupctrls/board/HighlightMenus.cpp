/*
 * Finds, places and creates the top-level menus of the highlight types. TypeMenuTable holds the
 * captions, the name bases and the order in one place, and the other functions look a type up
 * there through rowOf. Entries are found again by caption each time, so the menu bar itself is the
 * state and nothing is cached here.
 */
#include "HighlightMenus.h"

#include "ComponentNames.h"
#include "TBoardHighlight.h"

#include <QMenu>
#include <QMenuBar>

THighlightMenuItem::THighlightMenuItem(const QString &caption, TBoardHighlight *creator,
                                       QObject *owner)
    : QAction(caption, owner), FCreator(creator)
{
}

namespace {

struct TypeMenu {
    THighlightType type;
    const char *caption;
    const char *name;
};

// In menu-bar order; "&Help" closes the row.
constexpr TypeMenu TypeMenuTable[] = {
    {htSettings, "&Settings", "Settings"},
    {htCalibration, "&Calibration", "Calibration"},
    {htOptions, "&Options", "Options"},
};
constexpr const char *HelpCaption = "&Help";

// A type missing from the table gets row 0, so callers can index with the result unchecked.
qsizetype rowOf(THighlightType type)
{
    for (qsizetype row = 0; row < qsizetype(std::size(TypeMenuTable)); ++row)
        if (TypeMenuTable[row].type == type)
            return row;
    return 0;
}

} // namespace

QString TypeMenuCaption(THighlightType type)
{
    return QString::fromLatin1(TypeMenuTable[rowOf(type)].caption);
}

QString TypeMenuName(THighlightType type)
{
    return QString::fromLatin1(TypeMenuTable[rowOf(type)].name);
}

qsizetype TypeMenuPosition(const QStringList &captions, THighlightType type)
{
    // For htCalibration the list is "&Help" and "&Options". Among "&File", "&Settings", "&Help"
    // the first match is at 2, so the new menu lands between "&Settings" and "&Help".
    QStringList following{QString::fromLatin1(HelpCaption)};
    for (qsizetype row = rowOf(type) + 1; row < qsizetype(std::size(TypeMenuTable)); ++row)
        following.append(QString::fromLatin1(TypeMenuTable[row].caption));
    for (qsizetype i = 0; i < captions.size(); ++i)
        if (following.contains(captions[i]))
            return i;
    return captions.size();
}

QList<QMenu *> TypeMenus(const QMenuBar *bar, THighlightType type)
{
    QList<QMenu *> menus;
    const QString caption = TypeMenuCaption(type);
    // A plain action with the same caption but no submenu is passed over.
    for (QAction *item : bar->actions())
        if (item->text() == caption && item->menu())
            menus.append(item->menu());
    return menus;
}

QAction *FindTypeEntry(const QMenuBar *bar, THighlightType type, const QString &title)
{
    for (QMenu *menu : TypeMenus(bar, type))
        for (QAction *entry : menu->actions())
            if (entry->text() == title)
                return entry;
    return nullptr;
}

QMenu *AddTypeMenu(QMenuBar *bar, THighlightType type)
{
    // Read before the new menu exists, so that position indexes this same list.
    const QList<QAction *> items = bar->actions();
    QStringList captions;
    for (QAction *item : items)
        captions.append(item->text());
    const qsizetype position = TypeMenuPosition(captions, type);

    auto *menu = new QMenu(TypeMenuCaption(type), bar);
    menu->setObjectName(UniqueComponentName(bar->window(), TypeMenuName(type)));
    // A null action makes insertMenu append at the end.
    bar->insertMenu(position < items.size() ? items[position] : nullptr, menu);
    return menu;
}

// With three entries, a step forward from 2 gives 0 and a step back from 0 gives 2; a single entry
// leads back to itself. The index must lie within a count of at least 1.
qsizetype SteppedIndex(qsizetype index, qsizetype count, bool forward)
{
    if (forward)
        return index == count - 1 ? 0 : index + 1;
    return index == 0 ? count - 1 : index - 1;
}
