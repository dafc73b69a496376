/*
 * Keeps one card's drift with the range and channel to show, and hands all three to drawDriftChart
 * at every repaint.
 */
#include "DriftChartView.h"

#include <QPainter>

DriftChartView::DriftChartView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DriftChart"));
    setMinimumSize(360, 240);
}

void DriftChartView::setDrift(records::Drift drift, int range)
{
    m_drift = std::move(drift);
    m_range = range;
    // AllChannels is no key of channels, so this test also leaves that choice standing.
    if (!m_drift.channels.count(m_channel))
        m_channel = AllChannels;
    update();
}

void DriftChartView::showChannel(int channel)
{
    m_channel = channel;
    update();
}

QSize DriftChartView::sizeHint() const
{
    return {640, 360};
}

void DriftChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    drawDriftChart(painter, QRectF(rect()).adjusted(4, 4, -4, -4), m_drift, m_range, m_channel);
}
