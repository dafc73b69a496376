/*
 * Draws a highlight's circle over its parent and runs the popup, pin and menu entry that it shares
 * with its linked highlights. Mouse entry lights the group and may open the popup, a click or the
 * menu entry pins it, and its closing comes back through PopupClosed, which unlights the group.
 * The links are worked out anew on each use from parent, title and type, not stored. Calls handed
 * to the group carry a marker, a word parameter of 1 or a false Propagate, so that members do not
 * hand them on again.
 */
#include "TBoardHighlight.h"

#include "HighlightMenus.h"
#include "MakeIdentifier.h"
#include "ComponentNames.h"
#include "MessageBoxes.h"
#include "PopupGeometry.h"
#include "RenderCircle.h"
#include "TBoardImage.h"
#include "TPopupForm.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <typeinfo>

namespace {

// The circle's colour and the strengths of its three images; paintEvent chooses among them.
struct TypeLook {
    TColor color;
    float normal;
    float lit;
    float litActive;
};

// Blue for options, red for calibration and yellow for settings, which is also the look of a value
// outside the enumeration.
TypeLook lookOf(THighlightType type)
{
    switch (type) {
    case htOptions:
        return {0x00FF0000, 0.25f, 0.5f, 1.0f};
    case htCalibration:
        return {0x000000FF, 0.5f, 0.75f, 1.0f};
    case htSettings:
        break;
    }
    return {0x0000FFFF, 0.5f, 0.75f, 1.0f};
}

// Only the exact classes link: a derived board image or highlight stands alone.
bool isExactBoardImage(const QObject *object)
{
    return object && typeid(*object) == typeid(TBoardImage);
}

bool isExactHighlight(const QObject *object)
{
    return object && typeid(*object) == typeid(TBoardHighlight);
}

} // namespace

TBoardHighlight::TBoardHighlight(QWidget *parent) : TSetupControl(parent)
{
    resize(65, 65);
    // The circle images cover the whole control.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setHighlightType(htSettings);
}

TBoardHighlight::~TBoardHighlight()
{
    // The popup goes first, while this highlight is still whole, and no longer reports to it.
    if (FPopup) {
        FPopup->setHighlight(nullptr);
        delete FPopup;
    }
}

void TBoardHighlight::setHighlightType(THighlightType type)
{
    if (type == FHighlightType)
        return;
    FHighlightType = type;
    const TypeLook look = lookOf(type);
    FCircleColor = look.color;
    FNormalStrength = look.normal;
    FLitStrength = look.lit;
    FLitActiveStrength = look.litActive;
    requestRepaint();
}

// Derives both names the title is used under: "Output &Range" gives the popup caption "Output
// Range" and the entry name base "OutputRange". Links and menu entries are matched on the title
// itself, ampersand included.
void TBoardHighlight::setTitle(const QString &title)
{
    if (title == FTitle)
        return;
    FTitle = title;
    FPopupCaption = QString(title).remove(u'&');
    FItemBaseName = MakeIdentifier(title);
}

// Lets a panel be shared among siblings of equal title and type, and refuses one that a differing
// sibling holds. The check compares the current title and type, so these should be set before the
// panel.
void TBoardHighlight::setRadioPanel(TRadioPanel *panel)
{
    if (panel == FRadioPanel)
        return;
    if (!panel) {
        FRadioPanel = nullptr;
        return;
    }
    if (QWidget *parent = parentWidget()) {
        for (QObject *child : parent->children()) {
            auto *other = qobject_cast<TBoardHighlight *>(child);
            if (!other || other == this || other->FRadioPanel != panel)
                continue;
            if (other->FTitle != FTitle || other->FHighlightType != FHighlightType) {
                if (parentInDesignMode())
                    ShowErrorBox(this, panel->objectName() + " has already been assigned to "
                                           + other->objectName() + ".");
                // A refusal keeps the former panel; the message box appears in design mode alone.
                return;
            }
        }
    }
    FRadioPanel = panel;
    if (!designMode())
        return;
    // The others' fields are written directly, not through this setter, so one change does not
    // start a further round of questions.
    for (TBoardHighlight *other : LinkedHighlights()) {
        if (other == this || other->FRadioPanel == panel)
            continue;
        if (AskConfirmation(this, objectName() + "'s RadioPanel property changed. "
                                                 "Synchronize linked component "
                                      + other->objectName() + "?"))
            other->FRadioPanel = panel;
    }
}

// The group includes this highlight itself, but is empty when the parent is not exactly a
// TBoardImage. Callers therefore handle themselves first and must bear being met again in the
// list. The list is a copy, so reordering the parent's children does not disturb a walk over it.
QList<TBoardHighlight *> TBoardHighlight::LinkedHighlights() const
{
    QList<TBoardHighlight *> group;
    if (!isExactBoardImage(parentWidget()))
        return group;
    for (QObject *child : parentWidget()->children()) {
        auto *other = qobject_cast<TBoardHighlight *>(child);
        if (other && isLinkedTo(other))
            group.append(other);
    }
    return group;
}

bool TBoardHighlight::isLinkedTo(const TBoardHighlight *other) const
{
    return isExactHighlight(this) && isExactHighlight(other)
           && other->parentWidget() == parentWidget() && other->FTitle == FTitle
           && other->FHighlightType == FHighlightType;
}

bool TBoardHighlight::parentInDesignMode() const
{
    const auto *parent = qobject_cast<const TSetupControl *>(parentWidget());
    return parent && parent->designMode();
}

// A word parameter of 1 marks a call handed on by a linked highlight.
void TBoardHighlight::MouseEnter(int wordParam)
{
    // Also ends the call that the group walk below makes back to this highlight, which is lit by
    // then.
    if (FLit)
        return;
    FLit = true;
    requestRepaint();
    if (FCreatePopup)
        ShowPopup();
    if (wordParam != 1)
        for (TBoardHighlight *member : LinkedHighlights())
            member->MouseEnter(1);
}

// Closes an unpinned popup, or pins it if the mouse is over it. The highlight is not unlit here
// but in PopupClosed, so a pinned popup keeps its group lit after the mouse has gone.
void TBoardHighlight::MouseLeave(int wordParam)
{
    if (!FLit)
        return;
    if (FPopup && !FPinned) {
        if (FPopup->frameGeometry().contains(QCursor::pos())) {
            // The mouse moved on into the popup: keep it, and close it when the mouse leaves it.
            FPopup->setCloseOnLeave(true);
            Pin();
        } else {
            FPopup->close();
        }
    }
    if (wordParam != 1)
        for (TBoardHighlight *member : LinkedHighlights())
            member->MouseLeave(1);
}

void TBoardHighlight::Click()
{
    // The handler may delete this highlight, so nothing of it is touched afterwards unless the
    // pointer still stands.
    const QPointer<TBoardHighlight> self = this;
    if (FOnClick)
        FOnClick(this);
    if (self)
        Pin();
}

// The popup may belong to any member of the group, so each one is asked. This highlight's own
// popup is handled first because a highlight without links has an empty group.
void TBoardHighlight::Pin()
{
    if (FPopup) {
        FPinned = true;
        SetMenuCheck(true);
    }
    for (TBoardHighlight *member : LinkedHighlights()) {
        if (!member->FPopup)
            continue;
        member->FPinned = true;
        member->SetMenuCheck(true);
        member->FPopup->activateWindow();
    }
}

void TBoardHighlight::SetPopupActive(bool Value, bool Propagate)
{
    FPopupActive = Value;
    raise();
    requestRepaint();
    if (!Propagate)
        return;
    // Raising reorders the parent's children, so the walk runs over the order before it.
    for (TBoardHighlight *member : LinkedHighlights())
        if (member != this)
            member->SetPopupActive(Value, false);
}

void TBoardHighlight::Unlight()
{
    FLit = false;
    requestRepaint();
}

void TBoardHighlight::BuildImages()
{
    // Each image starts as a copy of the same background. QImage shares its data until written to,
    // so drawing one circle leaves the background clean for the next.
    QImage beneath;
    const QWidget *parent = parentWidget();
    const QColor background = parent ? parent->palette().color(parent->backgroundRole())
                                     : palette().color(backgroundRole());
    if (const auto *board = qobject_cast<const TBoardImage *>(parent)) {
        beneath = board->DrawingBeneath(geometry(), background);
    } else {
        beneath = QImage(size(), QImage::Format_RGB32);
        beneath.fill(background);
    }
    FNormalImage = beneath;
    RenderCircle(FNormalImage, FNormalStrength, FCircleColor, false);
    FLitActiveImage = beneath;
    RenderCircle(FLitActiveImage, FLitActiveStrength, FCircleColor, true);
    FLitImage = beneath;
    RenderCircle(FLitImage, FLitStrength, FCircleColor, false);
}

void TBoardHighlight::paintEvent(QPaintEvent *)
{
    // In design mode the images are rebuilt at every paint, so a change of position or type shows
    // at once. Otherwise they are built at the first paint and kept.
    if (designMode()) {
        BuildImages();
    } else if (!FImagesBuilt) {
        BuildImages();
        // The menu is fetched this late because the board image receives it after construction, as
        // TMainForm::resolveReferences does once all components exist.
        const auto *board = qobject_cast<const TBoardImage *>(parentWidget());
        FBoardMenu = board ? board->Menu() : nullptr;
        if (board)
            BuildMenuEntry();
        FImagesBuilt = true;
    }
    // Lit with an active popup gives the strongest image, exactly one of the two the middle one,
    // neither the normal one.
    const QImage &image = FLit && FPopupActive ? FLitActiveImage
                          : FLit != FPopupActive ? FLitImage
                                                 : FNormalImage;
    QPainter(this).drawImage(0, 0, image);
}

void TBoardHighlight::enterEvent(QEnterEvent *)
{
    MouseEnter(0);
}

void TBoardHighlight::leaveEvent(QEvent *)
{
    MouseLeave(0);
}

void TBoardHighlight::clicked()
{
    Click();
}

void TBoardHighlight::ShowPopup()
{
    // A closed popup that still exists is hidden and gets reused, starting unpinned; one still on
    // show keeps its pin.
    if (FPopup) {
        if (FPopup->isHidden())
            FPinned = false;
        FPopup->show();
        FPopup->raise();
        return;
    }
    // A linked highlight owns the group's popup; the mouse-enter passed on to the group reaches it.
    for (const QWidget *window : QApplication::topLevelWidgets())
        if (window->windowTitle() == FPopupCaption
            && window->property("Tag").toInt() == int(FHighlightType))
            return;

    auto *popup = new TPopupForm(this);
    FPopup = popup;
    FPinned = false;
    int memoHeight = PopupMemoHeightWithoutPanel;
    std::optional<QPoint> panelPosition;
    TRadioPanel *panel = FRadioPanel;
    if (panel) {
        memoHeight = panel->MemoHeight();
        popup->setOnActivate(panel->OnActivate());
        popup->setOnDeactivate(panel->OnDeactivate());
        // Taken before the panel moves into the popup, where move(0, 0) would overwrite the
        // designed position.
        panelPosition = panel->pos();
        popup->resize(panel->width(), PopupClientHeight(panel->height(), memoHeight));
        // A new parent hides a widget, so the panel is shown once it is in the popup.
        panel->setParent(popup);
        panel->move(0, 0);
        panel->show();
        panel->setAnchors(panel->FinalAnchors());
        panel->setInPopup(true);
    } else {
        popup->setOuterSize(PopupSizeWithoutPanel);
    }
    popup->setWindowTitle(FPopupCaption);
    // A popup of 180 x 200 grows to 194 x 200. The size it then has becomes its minimum, so the
    // user can enlarge it but not shrink it below that.
    popup->setOuterSize(popup->OuterSize().expandedTo(PopupMinimumSize));
    popup->setOuterMinimumSize(popup->OuterSize());
    // Together with the window title, this is what the search above recognizes a linked
    // highlight's popup by.
    popup->setTag(int(FHighlightType));
    popup->move(popupPosition(panelPosition));
    // Every close that the popup reports ends in PopupClosed, whether it came from the mouse, the
    // menu or a step to another entry.
    popup->setOnClose([this](QObject *) { PopupClosed(); });
    popup->AddControls(memoHeight);
    if (panel) {
        popup->StatusMemo()->setPlainText(panel->Lines().join(u'\n'));
        panel->setLinkedMemo(popup->StatusMemo());
    }
    // The popup's frame is known only once it is mapped; the main window's stands for it.
    const QWindow *mainWindow = window()->windowHandle();
    popup->PlaceOnScreen(popup->pos(), mainWindow ? mainWindow->frameMargins() : QMargins());
    popup->show();
    popup->activateWindow();
    if (panel)
        panel->setFocus(Qt::ActiveWindowFocusReason);
    else
        popup->DoneButton()->setFocus(Qt::ActiveWindowFocusReason);
}

QPoint TBoardHighlight::popupPosition(const std::optional<QPoint> &panelPosition) const
{
    const QWidget *parent = parentWidget();
    const QRect board = parent ? parent->geometry() : QRect();
    std::optional<QPoint> recorded;
    if (const auto *image = qobject_cast<const TBoardImage *>(parent))
        recorded = QPoint(image->RecordedLeft(), image->RecordedTop());
    return PopupPosition(board, recorded, panelPosition);
}

// Undoes what showing and pinning set up. The close-on-leave mark is cleared because the same
// popup is shown again later and would otherwise keep it. Unlighting makes the next mouse entry
// count again, since MouseEnter ignores a lit highlight.
void TBoardHighlight::PopupClosed()
{
    SetMenuCheck(false);
    if (FPopup)
        FPopup->setCloseOnLeave(false);
    Unlight();
    for (TBoardHighlight *member : LinkedHighlights())
        member->Unlight();
}

// The first highlight of a group to be painted creates the entry and becomes its creator; the
// others find the title in the menu and leave it at that.
void TBoardHighlight::BuildMenuEntry()
{
    if (!FBoardMenu)
        return;
    const QList<QMenu *> menus = TypeMenus(FBoardMenu, FHighlightType);
    QMenu *menu = menus.isEmpty() ? nullptr : menus.first();
    if (menu) {
        for (const QAction *entry : menu->actions())
            if (entry->text() == FTitle)
                return;
    } else {
        menu = AddTypeMenu(FBoardMenu, FHighlightType);
    }
    // An untitled highlight still gets its type's menu onto the bar, but no entry in it.
    if (FTitle.isEmpty())
        return;
    QWidget *owner = FBoardMenu->window();
    auto *entry = new THighlightMenuItem(FTitle, this, owner);
    entry->setObjectName(UniqueComponentName(owner, FItemBaseName));
    menu->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, entry](bool checked) {
        // The check mark shows a pinned popup and nothing else: undo the toggle of the click.
        if (entry->isCheckable())
            entry->setChecked(!checked);
        MenuItemClick(entry);
    });
}

void TBoardHighlight::SetMenuCheck(bool Value)
{
    if (!FBoardMenu)
        return;
    // Found by title, so whichever member owns the popup marks the one entry of the group.
    if (QAction *entry = FindTypeEntry(FBoardMenu, FHighlightType, FTitle)) {
        // Checkable only while checked, so an unchecked entry shows no empty box.
        entry->setCheckable(Value);
        entry->setChecked(Value);
    }
}

// A click on a checked entry closes the pinned popup; any other call opens and pins it. step()
// passes a highlight as Sender, which is no QAction, so stepping takes the opening path even if
// the entry is checked.
void TBoardHighlight::MenuItemClick(QObject *Sender)
{
    const auto *entry = qobject_cast<const QAction *>(Sender);
    if (entry && typeid(*entry) == typeid(THighlightMenuItem) && entry->isChecked()) {
        if (FPopup) {
            FPopup->close();
            return;
        }
        // The popup belongs to another member, so the click is handed to the one that has it; that
        // call closes it and goes no further.
        for (TBoardHighlight *member : LinkedHighlights())
            if (member->FPopup)
                member->MenuItemClick(Sender);
        return;
    }
    // The order matters: the enter lights the group and opens the popup, the pin holds it, and the
    // leave then finds it pinned. A leave before the pin would close the popup again unless the
    // mouse was over it.
    MouseEnter(0);
    Pin();
    MouseLeave(0);
}

void TBoardHighlight::PreviousClick()
{
    step(false);
}

void TBoardHighlight::NextClick()
{
    step(true);
}

// Closes this popup and opens that of the neighbouring entry in the type's menu, wrapping at the
// ends. From the last of three entries a step forward reaches the first.
void TBoardHighlight::step(bool forward)
{
    if (!FBoardMenu)
        return;
    for (const QMenu *menu : TypeMenus(FBoardMenu, FHighlightType)) {
        const QList<QAction *> entries = menu->actions();
        for (qsizetype j = 0; j < entries.size(); ++j) {
            if (entries[j]->text() != FTitle)
                continue;
            // Chosen before the popup closes, and held by a pointer that turns null should the
            // close delete the entry.
            const QPointer<QAction> target = entries[SteppedIndex(j, entries.size(), forward)];
            if (FPopup)
                FPopup->close();
            // An entry that is not a highlight's, or whose creator has been destroyed, opens
            // nothing; the old popup is closed all the same.
            if (const auto *item = qobject_cast<const THighlightMenuItem *>(target.data()))
                if (item->Creator())
                    item->Creator()->MenuItemClick(this);
            return;
        }
    }
}
