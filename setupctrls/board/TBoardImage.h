#pragma once
// The photograph of the card, drawn once per paint from an off-screen copy, kept centred in its
// parent window. It is the parent of the highlight circles, carries the main menu they fill and
// the highlight at which the guided tour starts.
#include "TSetupControl.h"

#include <QImage>
#include <QMenuBar>
#include <QPointer>

class TBoardHighlight;
Q_MOC_INCLUDE("TBoardHighlight.h")

// Where a picture of size `picture` is drawn in a control of size `control`: the whole control
// when stretched, centred at its own size (offsets truncated toward zero, negative when the
// picture is larger), or at its own size in the top left corner.
QRect DrawRect(const QSize &picture, const QSize &control, bool stretch, bool center);

// The size a board image centres itself in, for the parent `parent`: the outer size of the
// window it is placed in (frame and menu bar included) when the parent is that window or the
// window's client area, else the parent's own size.
QSize CentringArea(const QWidget *parent);

class TBoardImage : public TSetupControl {
    Q_OBJECT
    Q_PROPERTY(QImage Picture READ Picture WRITE setPicture)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool Center READ Center WRITE setCenter)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
    Q_PROPERTY(bool Scale READ Scale WRITE setScale)
    Q_PROPERTY(bool CenterOnForm READ CenterOnForm WRITE setCenterOnForm)
    Q_PROPERTY(QMenuBar *Menu READ Menu WRITE setMenu)
    Q_PROPERTY(TBoardHighlight *First READ First WRITE setFirst)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)

public:
    explicit TBoardImage(QWidget *parent = nullptr);

    // The graphic shown; assigning copies it into the control's own picture.
    QImage Picture() const { return FPicture; }
    void setPicture(const QImage &picture);

    bool Stretch() const { return FStretch; }
    void setStretch(bool stretch);
    bool Center() const { return FCenter; }
    void setCenter(bool center);
    // Draw the graphic with its alpha channel; otherwise it is drawn opaque.
    bool Transparent() const { return FTransparent; }
    void setTransparent(bool transparent);
    // Design mode only: keep the height at the width times the picture's aspect ratio.
    bool Scale() const { return FScale; }
    void setScale(bool scale);
    // Outside design mode: centre the control in its parent at every paint.
    bool CenterOnForm() const { return FCenterOnForm; }
    void setCenterOnForm(bool center) { FCenterOnForm = center; }
    // The main menu the highlights fill; not owned.
    QMenuBar *Menu() const { return FMenu; }
    void setMenu(QMenuBar *menu) { FMenu = menu; }
    // The highlight at which WM_STARTTOUR starts the tour; not owned.
    TBoardHighlight *First() const;
    void setFirst(TBoardHighlight *first);
    // Follow the picture's size (through CanAutoSize).
    bool AutoSize() const { return FAutoSize; }
    void setAutoSize(bool autoSize);

    const TNotifyEvent &OnClick() const { return FOnClick; }
    void setOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
    const TNotifyEvent &OnDblClick() const { return FOnDblClick; }
    void setOnDblClick(TNotifyEvent handler) { FOnDblClick = std::move(handler); }

    // Picture height divided by picture width; 1.0 until a picture with a positive size is loaded.
    double AspectRatio() const { return FAspectRatio; }
    bool Drawing() const { return FDrawing; }
    // The position at the first paint, before any centring; the popups are placed from it.
    bool PositionRecorded() const { return FPositionRecorded; }
    int RecordedLeft() const { return FRecordedLeft; }
    int RecordedTop() const { return FRecordedTop; }

    QRect DrawRect() const;
    // Adjusts a size that the control is about to take while AutoSize is on; always true.
    bool CanAutoSize(int &NewWidth, int &NewHeight) const;
    // Runs after every change of the picture or of a drawing setting.
    void HandlePictureChange();

    // What the control paints over `area` (its own coordinates) on the given background, without
    // the controls on top of it: the picture beneath a highlight circle.
    QImage DrawingBeneath(const QRect &area, const QColor &background) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void clicked() override;
    void doubleClicked() override;

private:
    void followPicture();
    void drawFrame(QPainter &painter) const;
    void drawGraphic(QPainter &painter) const;

    QImage FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FTransparent = false;
    bool FDrawing = false;
    double FAspectRatio = 1.0;
    bool FScale = true;
    QPointer<QMenuBar> FMenu;
    bool FCenterOnForm = true;
    bool FPositionRecorded = false;
    QPointer<TBoardHighlight> FFirst;
    int FRecordedLeft = 0;
    int FRecordedTop = 0;
    bool FAutoSize = true;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnDblClick;
};
