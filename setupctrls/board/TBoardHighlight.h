#pragma once
// A coloured circle over the board photograph that marks one configurable part of the card.
// Hovering lights it and opens its popup with the linked radio panel; clicking pins the popup.
// Highlights on one board image with equal Title and HighlightType are linked: they light, pin
// and go dark together and share one popup and one menu entry.
#include "SetupTypes.h"
#include "TRadioPanel.h"
#include "TSetupControl.h"

#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <optional>

class TPopupForm;

class TBoardHighlight : public TSetupControl {
    Q_OBJECT
    Q_PROPERTY(bool CreatePopup READ CreatePopup WRITE setCreatePopup)
    Q_PROPERTY(SetupCtrls::THighlightType HighlightType READ HighlightType WRITE setHighlightType)
    Q_PROPERTY(TRadioPanel *RadioPanel READ RadioPanel WRITE setRadioPanel)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)

public:
    // Window descriptions may name the types as members of the class (TBoardHighlight::htOptions).
    using enum SetupCtrls::THighlightType;

    explicit TBoardHighlight(QWidget *parent = nullptr);
    ~TBoardHighlight() override;

    // Open the popup when the mouse enters the highlight.
    bool CreatePopup() const { return FCreatePopup; }
    void setCreatePopup(bool createPopup) { FCreatePopup = createPopup; }
    // Colour, strengths and menu of the circle.
    THighlightType HighlightType() const { return FHighlightType; }
    void setHighlightType(THighlightType type);
    // The panel shown in the popup; not owned. A panel that a highlight which is not linked to
    // this one already holds is refused (with an error box in design mode).
    TRadioPanel *RadioPanel() const { return FRadioPanel; }
    void setRadioPanel(TRadioPanel *panel);
    // Popup caption (without "&"), menu entry caption (with them), base of the entry's name.
    QString Title() const { return FTitle; }
    void setTitle(const QString &title);

    // Fires on a click, before the popup is pinned.
    const TNotifyEvent &OnClick() const { return FOnClick; }
    void setOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }

    const QImage &NormalImage() const { return FNormalImage; }
    const QImage &LitActiveImage() const { return FLitActiveImage; }
    const QImage &LitImage() const { return FLitImage; }
    float NormalStrength() const { return FNormalStrength; }
    float LitActiveStrength() const { return FLitActiveStrength; }
    float LitStrength() const { return FLitStrength; }
    TColor CircleColor() const { return FCircleColor; }
    // The mouse entered the group and its popup has not closed since.
    bool Lit() const { return FLit; }
    // The popup window, created on first need; only the member that created it has one.
    TPopupForm *Popup() const { return FPopup; }
    QString PopupCaption() const { return FPopupCaption; }
    QString ItemBaseName() const { return FItemBaseName; }
    // The parent board image's Menu, taken at the first paint.
    QMenuBar *BoardMenu() const { return FBoardMenu; }
    bool ImagesBuilt() const { return FImagesBuilt; }
    // The popup stays open when the mouse leaves the highlight.
    bool Pinned() const { return FPinned; }
    // The popup window of the group is the active window.
    bool PopupActive() const { return FPopupActive; }

    // The members of this highlight's group (itself included) in the parent's child order;
    // empty unless the parent is a board image.
    QList<TBoardHighlight *> LinkedHighlights() const;

    // The mouse entered or left the highlight. The framework passes word parameter 0, which
    // carries the notification on to the linked highlights with parameter 1.
    void MouseEnter(int wordParam);
    void MouseLeave(int wordParam);
    // OnClick, then Pin.
    void Click();
    void Pin();
    void SetPopupActive(bool Value, bool Propagate);
    void Unlight();
    // Renders the three circle images over the picture beneath the highlight.
    void BuildImages();

    // Creates the group's popup, or shows it again.
    void ShowPopup();
    // The popup's close handler.
    void PopupClosed();

    // The highlight's entry in the main menu under the menu of its type.
    void BuildMenuEntry();
    void SetMenuCheck(bool Value);
    void MenuItemClick(QObject *Sender);
    // Close this popup and open the previous or next one of the same type, pinned.
    void PreviousClick();
    void NextClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void clicked() override;

private:
    bool isLinkedTo(const TBoardHighlight *other) const;
    bool parentInDesignMode() const;
    QPoint popupPosition(const std::optional<QPoint> &panelPosition) const;
    void step(bool forward);

    QImage FNormalImage;
    QImage FLitActiveImage;
    QImage FLitImage;
    float FNormalStrength = 0;
    float FLitActiveStrength = 0;
    float FLitStrength = 0;
    TColor FCircleColor = 0;
    THighlightType FHighlightType = htOptions;
    bool FLit = false;
    TPopupForm *FPopup = nullptr;
    QString FTitle;
    QString FPopupCaption;
    QString FItemBaseName;
    QPointer<QMenuBar> FBoardMenu;
    bool FImagesBuilt = false;
    bool FCreatePopup = true;
    bool FPinned = false;
    QPointer<TRadioPanel> FRadioPanel;
    bool FPopupActive = false;
    TNotifyEvent FOnClick;
};
