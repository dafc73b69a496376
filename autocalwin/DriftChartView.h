// The drift chart of a card in a window: one channel, or all of them with the worst in colour.
// The window around it offers the ranges (Drift::ranges) and the channels (Drift::channels).
#pragma once

#include "DriftChart.h"

#include <QWidget>

class DriftChartView : public QWidget
{
    Q_OBJECT

public:
    explicit DriftChartView(QWidget *parent = nullptr);

    // Charts drift, the card's drift on range (records::drift). The channel shown stays when
    // the drift has it; otherwise all channels are.
    void setDrift(records::Drift drift, int range);
    // A channel number of the drift, or AllChannels.
    void showChannel(int channel);

    const records::Drift &drift() const { return m_drift; }
    int range() const { return m_range; }
    int shownChannel() const { return m_channel; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    records::Drift m_drift;
    int m_range = -1; // none yet
    int m_channel = AllChannels;
};
