#pragma once
// The main-menu side of the highlights: one top-level menu per highlight type ("&Settings",
// "&Calibration", "&Options"), placed before the menus that follow it in that order and before
// "&Help", with one entry per linked group. Captions are compared exactly, ampersands included.
#include "SetupTypes.h"

#include <QAction>
#include <QPointer>

class QMenu;
class QMenuBar;
class TBoardHighlight;

// An entry of a type's menu: the highlight that created it handles its click. It carries a check
// mark while the group's popup is pinned open.
class THighlightMenuItem : public QAction {
    Q_OBJECT

public:
    THighlightMenuItem(const QString &caption, TBoardHighlight *creator, QObject *owner);

    TBoardHighlight *Creator() const { return FCreator; }

private:
    QPointer<TBoardHighlight> FCreator;
};

// Caption and component-name base of a type's top-level menu.
QString TypeMenuCaption(THighlightType type);
QString TypeMenuName(THighlightType type);

// Where a type's new top-level menu goes among the existing top-level captions: before the first
// caption of a menu that follows it, otherwise at the end.
qsizetype TypeMenuPosition(const QStringList &captions, THighlightType type);

// The top-level menus captioned for the type, in menu-bar order.
QList<QMenu *> TypeMenus(const QMenuBar *bar, THighlightType type);

// The first entry captioned `title` under the type's menus, or none.
QAction *FindTypeEntry(const QMenuBar *bar, THighlightType type, const QString &title);

// Creates the type's top-level menu in its place, named uniquely within the bar's window.
QMenu *AddTypeMenu(QMenuBar *bar, THighlightType type);

// The index reached by one step from `index` among `count` entries, wrapping at both ends.
qsizetype SteppedIndex(qsizetype index, qsizetype count, bool forward);
