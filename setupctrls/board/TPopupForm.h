#pragma once
// The small stay-on-top tool window of a highlight group: the radio panel, a read-only memo with
// its explanation, Previous, Next and Done, and a status bar. Built empty and filled in code by
// the highlight; closing it only hides it.
#include "SetupTypes.h"

#include <QPointer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWindow;
class TBoardHighlight;

class TPopupForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE setTag)

public:
    // The highlight owns the popup and goes with it.
    explicit TPopupForm(TBoardHighlight *owner);
    ~TPopupForm() override;

    // The highlight that created the popup; Previous and Next act on it.
    TBoardHighlight *Highlight() const { return FHighlight; }
    void setHighlight(TBoardHighlight *highlight) { FHighlight = highlight; }
    // Close the popup when the mouse leaves it.
    bool CloseOnLeave() const { return FCloseOnLeave; }
    void setCloseOnLeave(bool closeOnLeave) { FCloseOnLeave = closeOnLeave; }
    // The ordinal of the group's highlight type; with the caption it identifies the group's popup.
    int Tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    const TNotifyEvent &OnActivate() const { return FOnActivate; }
    void setOnActivate(TNotifyEvent handler) { FOnActivate = std::move(handler); }
    const TNotifyEvent &OnDeactivate() const { return FOnDeactivate; }
    void setOnDeactivate(TNotifyEvent handler) { FOnDeactivate = std::move(handler); }
    const TNotifyEvent &OnClose() const { return FOnClose; }
    void setOnClose(TNotifyEvent handler) { FOnClose = std::move(handler); }

    // The size of the window with its frame, as the window system reports the frame.
    QSize OuterSize() const;
    void setOuterSize(const QSize &outer);
    void setOuterMinimumSize(const QSize &outer);

    // Moves the popup's frame to `topLeft`, as far as the screen allows: the whole frame stays on
    // the screen. Until the window system reports the popup's own frame (once it is mapped),
    // `frameEstimate` stands for it; when the real frame turns out different, the popup is
    // placed again with it.
    void PlaceOnScreen(const QPoint &topLeft, const QMargins &frameEstimate);

    // Adds the status bar, the buttons and a memo `memoHeight` high below the client area's top
    // part, which the panel (if any) already fills.
    void AddControls(int memoHeight);

    QStatusBar *PopupStatus() const { return FPopupStatus; }
    QPushButton *PreviousButton() const { return FPreviousButton; }
    QPushButton *NextButton() const { return FNextButton; }
    QPushButton *DoneButton() const { return FDoneButton; }
    QPlainTextEdit *StatusMemo() const { return FStatusMemo; }

protected:
    void leaveEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QMargins frameMargins() const;
    void focusWindowChanged(QWindow *focusWindow);
    void setActive(bool active);

    QStatusBar *FPopupStatus = nullptr;
    QPointer<TBoardHighlight> FHighlight;
    bool FCloseOnLeave = false;
    bool FActive = false;  // the popup is the window system's focus window
    int FTag = 0;
    TNotifyEvent FOnActivate;
    TNotifyEvent FOnDeactivate;
    TNotifyEvent FOnClose;
    QPushButton *FPreviousButton = nullptr;
    QPushButton *FNextButton = nullptr;
    QPushButton *FDoneButton = nullptr;
    QPlainTextEdit *FStatusMemo = nullptr;
};
