/*
 * Shows a picture in a control, centres that control in its parent and hands the guided tour's
 * start event to one highlight. The setters that change the drawing store their value and go
 * through HandlePictureChange, which updates the aspect ratio, the size, the opaque attribute and
 * the repaint. Painting may first move or resize the control, then composes frame and graphic in a
 * buffer. DrawingBeneath uses the same two drawing helpers, so its image matches what is painted
 * here.
 */
#include "TBoardImage.h"

#include "StartTour.h"
#include "TBoardHighlight.h"

#include <QMainWindow>
#include <QPainter>
#include <QResizeEvent>
#include <cmath>

QRect DrawRect(const QSize &picture, const QSize &control, bool stretch, bool center)
{
    if (stretch)
        return QRect(QPoint(0, 0), control);
    // Integer division truncates toward zero: a picture 200 wide in a control 105 wide starts at
    // -47, not -48.
    if (center)
        return QRect(QPoint((control.width() - picture.width()) / 2,
                            (control.height() - picture.height()) / 2),
                     picture);
    return QRect(QPoint(0, 0), picture);
}

QSize CentringArea(const QWidget *parent)
{
    const QWidget *window = parent->window();
    const auto *frame = qobject_cast<const QMainWindow *>(window);
    if (parent == window || (frame && frame->centralWidget() == parent))
        return window->frameGeometry().size();
    return parent->size();
}

TBoardImage::TBoardImage(QWidget *parent) : TSetupControl(parent)
{
    resize(105, 105);
}

void TBoardImage::setPicture(const QImage &picture)
{
    FPicture = picture;
    HandlePictureChange();
}

void TBoardImage::setStretch(bool stretch)
{
    if (stretch == FStretch)
        return;
    FStretch = stretch;
    HandlePictureChange();
}

void TBoardImage::setCenter(bool center)
{
    if (center == FCenter)
        return;
    FCenter = center;
    HandlePictureChange();
}

void TBoardImage::setTransparent(bool transparent)
{
    if (transparent == FTransparent)
        return;
    FTransparent = transparent;
    HandlePictureChange();
}

void TBoardImage::setScale(bool scale)
{
    if (scale == FScale)
        return;
    FScale = scale;
    HandlePictureChange();
}

// Defined here rather than in the header because QPointer needs the complete TBoardHighlight type,
// which the header only declares.
TBoardHighlight *TBoardImage::First() const
{
    return FFirst;
}

void TBoardImage::setFirst(TBoardHighlight *first)
{
    FFirst = first;
}

void TBoardImage::setAutoSize(bool autoSize)
{
    if (autoSize == FAutoSize)
        return;
    // Switching it off leaves the control at its current size, since followPicture then returns at
    // once.
    FAutoSize = autoSize;
    followPicture();
}

void TBoardImage::followPicture()
{
    // Without a picture of its own size there is nothing to follow: the control keeps its size.
    if (!FAutoSize || FPicture.width() <= 0 || FPicture.height() <= 0)
        return;
    int newWidth = width();
    int newHeight = height();
    CanAutoSize(newWidth, newHeight);
    if (newWidth != width() || newHeight != height())
        resize(newWidth, newHeight);
}

QRect TBoardImage::DrawRect() const
{
    return ::DrawRect(FPicture.size(), size(), FStretch, FCenter);
}

bool TBoardImage::CanAutoSize(int &NewWidth, int &NewHeight) const
{
    // The control has no alignment, so both sides follow the picture.
    if (designMode() && (FPicture.width() <= 0 || FPicture.height() <= 0))
        return true;
    NewWidth = FPicture.width();
    NewHeight = FPicture.height();
    return true;
}

void TBoardImage::HandlePictureChange()
{
    const int pictureWidth = FPicture.width();
    const int pictureHeight = FPicture.height();
    const bool hasSize = pictureWidth > 0 && pictureHeight > 0;
    // An empty picture keeps the previous ratio, which also avoids a division by zero.
    if (hasSize)
        FAspectRatio = double(pictureHeight) / double(pictureWidth);
    // The size must be settled before the opaque test below, which compares the picture with the
    // control's width and height.
    if (FAutoSize && hasSize)
        setGeometry(x(), y(), pictureWidth, pictureHeight);
    // The parent need not paint beneath a graphic that covers the control without transparency.
    const bool opaque = !FPicture.isNull() && !FTransparent
                        && (FStretch || (pictureWidth >= width() && pictureHeight >= height()));
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    // A change made while the graphic is being drawn requests no further paint.
    if (!FDrawing)
        requestRepaint();
}

QImage TBoardImage::DrawingBeneath(const QRect &area, const QColor &background) const
{
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    // Shifts the control's coordinates so that the area's corner lands on the image's origin: for
    // an area at (40, 30), the control's pixel (40, 30) becomes (0, 0).
    painter.translate(-area.topLeft());
    drawFrame(painter);
    drawGraphic(painter);
    return image;
}

bool TBoardImage::event(QEvent *event)
{
    if (event->type() != WM_STARTTOUR)
        return TSetupControl::event(event);
    const auto *tour = dynamic_cast<const TStartTourEvent *>(event);
    const int wordParam = tour ? tour->WordParam : 0;
    // Each step may run handlers of the application, so the highlight is checked before each.
    const QPointer<TBoardHighlight> first = FFirst;
    if (first)
        first->MouseEnter(wordParam);
    // The click pins the popup, so it stays open through the MouseLeave that follows.
    if (first)
        first->Click();
    if (first)
        first->MouseLeave(wordParam);
    return true;
}

void TBoardImage::paintEvent(QPaintEvent *)
{
    // Must run before the centring below, which changes x() and y().
    if (!FPositionRecorded) {
        FRecordedLeft = x();
        FRecordedTop = y();
        FPositionRecorded = true;
    }
    if (FCenterOnForm && !designMode() && parentWidget()) {
        const QSize outer = CentringArea(parentWidget());
        const QPoint centred((outer.width() - width()) / 2, (outer.height() - height()) / 2);
        // Moving only on a difference lets the repaint it triggers settle instead of causing
        // another move.
        if (centred != pos()) {
            move(centred);
            // Moved while the window is being painted: the parent paints the whole area again.
            parentWidget()->update();
        }
    }
    // Done before the buffer is created, so the buffer gets the final size. A 400 by 300 picture
    // has the ratio 0.75, so a width of 200 gives a height of 150.
    if (designMode() && FScale)
        resize(width(), int(std::nearbyint(width() * FAspectRatio)));

    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the buffer is drawn onto the widget.
        QPainter painter(&buffer);
        drawFrame(painter);
        const bool wasDrawing = FDrawing;
        FDrawing = true;
        drawGraphic(painter);
        FDrawing = wasDrawing;
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void TBoardImage::resizeEvent(QResizeEvent *event)
{
    TSetupControl::resizeEvent(event);
    // With AutoSize on, a size set from elsewhere is turned back to the picture's. The nested
    // resize ends there, because followPicture then finds both sides equal.
    followPicture();
}

void TBoardImage::clicked()
{
    if (FOnClick)
        FOnClick(this);
}

void TBoardImage::doubleClicked()
{
    if (FOnDblClick)
        FOnDblClick(this);
}

void TBoardImage::drawFrame(QPainter &painter) const
{
    if (!designMode())
        return;
    painter.save();
    painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // The outline extends one pixel past the given width and height, so one less keeps the right
    // and bottom edges inside the control.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    painter.restore();
}

void TBoardImage::drawGraphic(QPainter &painter) const
{
    if (FPicture.isNull())
        return;
    // A graphic that is not transparent covers what lies beneath even where it has alpha.
    const QImage graphic = FTransparent || !FPicture.hasAlphaChannel()
                               ? FPicture
                               : FPicture.convertToFormat(QImage::Format_RGB32);
    // Drawing into a rectangle scales the graphic when Stretch is on; otherwise the rectangle has
    // the picture's own size.
    painter.drawImage(DrawRect(), graphic);
}
