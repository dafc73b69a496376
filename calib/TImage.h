#pragma once
#include <QImage>
#include <QWidget>

// Image control with its own drawing surface: what is drawn on Canvas() stays until
// drawn over and is copied to the screen in one piece. A new surface is white.
class TImage : public QWidget
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent = nullptr);

    // The surface, the size of the control; call update() after drawing.
    QImage &Canvas();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_canvas;
};
