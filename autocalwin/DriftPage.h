// The History window's Drift page: the card's drift chart with a choice of range and channel,
// read from the records store off the GUI thread, and a line for each record left out.
#pragma once

#include "Drift.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class DriftChartView;
class StoreWork;

class DriftPage : public QWidget
{
    Q_OBJECT

public:
    explicit DriftPage(QWidget *parent = nullptr);

    // Reads the asset's drift on the range shown so far when it has runs on it, else on the
    // first range it has; nothing: no card, or the store holds none of it.
    void lookUp(const std::optional<records::Asset> &asset);
    // Empty while the card's asset is being read; lookUp follows.
    void waitForAsset();
    // What the lookup on its way brings is dropped: its window was closed.
    void drop();

    QComboBox *RangeBox;
    QComboBox *ChannelBox;
    DriftChartView *Chart;
    QLabel *NoteLabel; // reading, the store's error, or the records left out

private:
    // Reads the drift of m_asset on range (-1: the range shown, or the first there is).
    void read(int range);
    void showReading();
    void showDrift(const records::Drift &drift, int range);
    void fillChannels();

    StoreWork *m_work;
    std::optional<records::Asset> m_asset;
};
