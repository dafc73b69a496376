/*
 * Paints the result of one run, copied in at construction, by handing it to
 * autocal::drawErrorChart at every repaint.
 */
#include "ErrorChartView.h"

#include "ErrorChart.h"

#include <QPainter>

ErrorChartView::ErrorChartView(autocal::RunResult result, QWidget *parent)
    : QWidget(parent)
    , m_result(std::move(result))
{
    setObjectName(QStringLiteral("ErrorChart"));
    setMinimumHeight(240);
}

QSize ErrorChartView::sizeHint() const
{
    return {560, 280};
}

void ErrorChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Set before the call so that the chart's slanted lines and marks come out smooth.
    painter.setRenderHint(QPainter::Antialiasing);
    autocal::drawErrorChart(painter, QRectF(rect()).adjusted(4, 4, -4, -4), m_result);
}
