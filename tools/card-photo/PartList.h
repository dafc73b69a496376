// The parts that stand on the board: each casts a soft shadow onto the board before it is drawn.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <vector>

class PartList {
public:
    // lift: how high the part stands above the board, in picture pixels (sets the shadow's length).
    void add(const QPainterPath &footprint, double lift, std::function<void(QPainter &)> draw);
    void add(const QRectF &footprint, double lift, std::function<void(QPainter &)> draw);

    // The image is the board drawn at scale times the picture size; the parts use picture coordinates.
    void paintShadows(QImage &board, double scale) const;
    void paintParts(QPainter &painter) const;

private:
    struct Part {
        QPainterPath footprint;
        double lift;
        std::function<void(QPainter &)> draw;
    };
    std::vector<Part> parts;
};
