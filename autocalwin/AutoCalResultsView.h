// The results of a run in the automatic calibration window: a row per channel that fills as the
// run goes, each failed channel's diagnosis once, and beside them the error chart at the end
// (under them in a window too narrow for both).
#pragma once

#include "RunResult.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QSplitter;
class QTableWidget;
class ErrorChartView;
class WholeLinesPane;

class AutoCalResultsView : public QWidget
{
    Q_OBJECT

public:
    explicit AutoCalResultsView(QWidget *parent = nullptr);

    // Empty rows for the channels of a run starting on range; a run at more points than the ends
    // has a column for the worst of the points between them.
    void startRun(const std::vector<int> &channels, int range, bool verifyOnly, int points = 2);
    // A channel's row as the run reports it.
    void showChannel(const autocal::ChannelResult &channel);
    // Every row with its final verdict, and the chart when anything was measured.
    void showResult(const autocal::RunResult &result);
    void clear();

    QTableWidget *Table;       // a row per channel
    WholeLinesPane *Diagnoses; // of the failed channels, each whole
    ErrorChartView *Chart = nullptr; // after a run

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The table's width with every column whole.
    int tableWidth() const;
    // Chart beside the table, or under it where the view is too narrow; sizes them anew when
    // anew or when that changes.
    void arrange(bool anew);
    // The columns' headings with the unit of the errors: mV, or uA on a current range.
    void setHeadings(bool current);
    int verdictColumn() const;
    void fillRow(const autocal::ChannelResult &channel, bool final, bool rolledBack);
    void showDiagnoses();

    QSplitter *m_splitter;
    std::map<int, int> m_rowOfChannel;
    std::map<int, std::string> m_diagnoses; // by channel, so each shows once
    bool m_verifyOnly = false;              // likewise
    int m_range = 0;                        // likewise
    bool m_between = false;                 // the run has points between the ends
};
