#include "TPopupForm.h"

#include "Anchors.h"
#include "DesignFonts.h"
#include "FramePlacement.h"
#include "PopupGeometry.h"
#include "TBoardHighlight.h"
#include "WholeOnScreen.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QWindow>

TPopupForm::TPopupForm(TBoardHighlight *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), FHighlight(owner)
{
    // A window built in code has the designed windows' standard font.
    setFont(DesignFont("MS Sans Serif", 8));
    // The frame metrics are known once the native window exists.
    winId();
    // A tool window shares the activation state of its parent window in QWidget's terms, so the
    // popup follows the window system's focus window instead.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TPopupForm::focusWindowChanged);
    KeepWholeOnScreen(this);
}

TPopupForm::~TPopupForm()
{
    // Destroying the native window may move the focus; this half-destroyed popup must not hear it.
    disconnect(qApp, &QGuiApplication::focusWindowChanged, this, nullptr);
}

QMargins TPopupForm::frameMargins() const
{
    const QWindow *window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

QSize TPopupForm::OuterSize() const
{
    return frameGeometry().size();
}

void TPopupForm::setOuterSize(const QSize &outer)
{
    const QMargins frame = frameMargins();
    resize(outer.shrunkBy(frame));
}

void TPopupForm::setOuterMinimumSize(const QSize &outer)
{
    setMinimumSize(outer.shrunkBy(frameMargins()));
}

void TPopupForm::PlaceOnScreen(const QPoint &topLeft, const QMargins &frameEstimate)
{
    PlaceWindowFrame(
        this,
        [this, topLeft](const QMargins &frame) {
            const QRect area = UsableArea(QGuiApplication::primaryScreen());
            return KeepOnScreen(QRect(topLeft, size().grownBy(frame)),
                                QSize(area.x() + area.width(), area.y() + area.height()));
        },
        frameEstimate);
}

void TPopupForm::AddControls(int memoHeight)
{
    const PopupControlRects rects = PopupControlLayout(size(), memoHeight);

    FPopupStatus = new QStatusBar(this);
    FPopupStatus->setObjectName("PopupStatus");
    FPopupStatus->setStyleSheet("QStatusBar::item { border: none; }");
    FPopupStatus->addWidget(new QLabel(FPopupStatus), 1);
    FPopupStatus->setGeometry(rects.status);
    setControlAnchors(FPopupStatus, TAnchors(akLeft) | akRight | akBottom);

    const auto addButton = [this](const char *name, const QString &text, const QRect &rect,
                                  TAnchors anchors) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setGeometry(rect);
        setControlAnchors(button, anchors);
        return button;
    };
    FPreviousButton =
        addButton("PreviousButton", "Previous", rects.previous, TAnchors(akLeft) | akBottom);
    FNextButton = addButton("NextButton", "Next", rects.next, TAnchors(akBottom));
    FDoneButton = addButton("DoneButton", "Done", rects.done, TAnchors(akRight) | akBottom);
    connect(FPreviousButton, &QPushButton::clicked, this, [this] {
        if (FHighlight)
            FHighlight->PreviousClick();
    });
    connect(FNextButton, &QPushButton::clicked, this, [this] {
        if (FHighlight)
            FHighlight->NextClick();
    });
    connect(FDoneButton, &QPushButton::clicked, this, &QWidget::close);

    FStatusMemo = new QPlainTextEdit(this);
    FStatusMemo->setObjectName("StatusMemo");
    FStatusMemo->setReadOnly(true);
    FStatusMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FStatusMemo->setGeometry(rects.memo);
    setControlAnchors(FStatusMemo, TAnchors(akLeft) | akTop | akRight | akBottom);
}

void TPopupForm::focusWindowChanged(QWindow *focusWindow)
{
    setActive(focusWindow && focusWindow == windowHandle());
}

void TPopupForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hidden while it had the focus, and nothing took the focus since: shown again it is active,
    // though the focus window does not change.
    if (QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == windowHandle())
        setActive(true);
}

void TPopupForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden popup is no longer active, wherever the window system leaves the focus (without
    // a window manager, or with one that focuses nothing, the focus window does not change).
    setActive(false);
}

void TPopupForm::setActive(bool active)
{
    if (active == FActive)
        return;
    FActive = active;
    if (FHighlight)
        FHighlight->SetPopupActive(active, true);
    const TNotifyEvent &handler = active ? FOnActivate : FOnDeactivate;
    if (handler)
        handler(this);
}

void TPopupForm::leaveEvent(QEvent *event)
{
    // Leaving into the frame or the caption is not leaving the window.
    const QRect outer(QPoint(0, 0), OuterSize());
    if (!FCloseOnLeave || outer.contains(QCursor::pos() - pos())) {
        QWidget::leaveEvent(event);
        return;
    }
    close();
}

void TPopupForm::closeEvent(QCloseEvent *event)
{
    if (FOnClose)
        FOnClose(this);
    event->accept();
}
