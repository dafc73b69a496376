#pragma once
// The container for what one highlight circle explains: the explanation lines and the live
// controls. It waits hidden on the main window until the first popup of its highlight moves it
// into that popup, which also takes MemoHeight, Lines, FinalAnchors and the activation handlers.
#include "SetupTypes.h"
#include "TSetupControl.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

class TRadioPanel : public TSetupControl {
    Q_OBJECT
    Q_PROPERTY(bool RadioEnabled READ RadioEnabled WRITE setRadioEnabled)
    Q_PROPERTY(QStringList Lines READ Lines WRITE setLines)
    Q_PROPERTY(int MemoHeight READ MemoHeight WRITE setMemoHeight)
    Q_PROPERTY(SetupCtrls::TAnchors FinalAnchors READ FinalAnchors WRITE setFinalAnchors)
    Q_PROPERTY(SetupCtrls::TBevelCut BevelInner READ BevelInner WRITE setBevelInner)
    Q_PROPERTY(SetupCtrls::TBevelCut BevelOuter READ BevelOuter WRITE setBevelOuter)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(SetupCtrls::TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(SetupCtrls::TColor Color READ Color WRITE setColor)

public:
    explicit TRadioPanel(QWidget *parent = nullptr);

    // Stored with the panel; nothing in the system reads it.
    bool RadioEnabled() const { return FRadioEnabled; }
    void setRadioEnabled(bool enabled) { FRadioEnabled = enabled; }

    // The explanation text for the popup's memo; the panel keeps its own copy.
    const QStringList &Lines() const { return FLines; }
    void setLines(const QStringList &lines) { FLines = lines; }

    // Height [px] of the memo that the popup places below the panel.
    int MemoHeight() const { return FMemoHeight; }
    void setMemoHeight(int height) { FMemoHeight = height; }

    // The anchors the panel takes once it is inside its popup; applied at once when it already is.
    TAnchors FinalAnchors() const { return FFinalAnchors; }
    void setFinalAnchors(TAnchors anchors);

    // The panel's anchors in its current parent (not stored with the panel).
    TAnchors Anchors() const;
    void setAnchors(TAnchors anchors);

    TBevelCut BevelInner() const { return FBevelInner; }
    void setBevelInner(TBevelCut bevel);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void setBevelOuter(TBevelCut bevel);
    int BevelWidth() const { return FBevelWidth; }
    void setBevelWidth(int width);
    int BorderWidth() const { return FBorderWidth; }
    void setBorderWidth(int width);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void setBorderStyle(TBorderStyle style);
    TColor Color() const { return FColor; }
    void setColor(TColor color);

    // Stored with the panel; the system never fires it.
    const TNotifyEvent &OnRadioChange() const { return FOnRadioChange; }
    void setOnRadioChange(TNotifyEvent handler) { FOnRadioChange = std::move(handler); }
    // Handed to the popup window as its activation and deactivation events.
    const TNotifyEvent &OnActivate() const { return FOnActivate; }
    void setOnActivate(TNotifyEvent handler) { FOnActivate = std::move(handler); }
    const TNotifyEvent &OnDeactivate() const { return FOnDeactivate; }
    void setOnDeactivate(TNotifyEvent handler) { FOnDeactivate = std::move(handler); }
    // Fire when the input focus of the panel's window moves into the panel (or one of its
    // controls) from outside it, and back out.
    const TNotifyEvent &OnEnter() const { return FOnEnter; }
    void setOnEnter(TNotifyEvent handler) { FOnEnter = std::move(handler); }
    const TNotifyEvent &OnExit() const { return FOnExit; }
    void setOnExit(TNotifyEvent handler) { FOnExit = std::move(handler); }

    // Set by the popup once the panel has been moved into it.
    bool InPopup() const { return FInPopup; }
    void setInPopup(bool inPopup) { FInPopup = inPopup; }

    // The popup's memo that shows Lines; not owned, and nothing in the system reads it.
    QPlainTextEdit *LinkedMemo() const { return FLinkedMemo; }
    void setLinkedMemo(QPlainTextEdit *memo) { FLinkedMemo = memo; }

    // Set by the first paint in design mode, which hides the panel.
    bool DesignHidden() const { return FDesignHidden; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void focusChanged(QWidget *old, QWidget *now);
    bool holds(const QWidget *widget) const;

    bool FRadioEnabled = false;
    QStringList FLines;
    int FMemoHeight = 58;
    TAnchors FFinalAnchors = TAnchors(akLeft) | akTop;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvNone;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
    TColor FColor = clBtnFace;
    TNotifyEvent FOnRadioChange;
    TNotifyEvent FOnActivate;
    TNotifyEvent FOnDeactivate;
    TNotifyEvent FOnEnter;
    TNotifyEvent FOnExit;
    bool FInPopup = false;
    QPointer<QPlainTextEdit> FLinkedMemo;
    bool FDesignHidden = false;
    bool FocusInside = false;  // the focus widget of the panel's window lies in the panel
};
