// The automatic calibration window: a meter, a range and channels of the card selected in
// the calibration window; the range-switch diagram to set first; Start and Cancel; progress,
// a row per channel, diagnoses, and at the end the error chart and the verdict.
#pragma once

#include "AutoCalRun.h"
#include "OpenMeter.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class ErrorChartView;
class CalibrationWindowLink;

class AutoCalWindow : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        AutoCalRun::Engine engine;
        AutoCalRun::MeterOpener openMeter;
        std::function<std::vector<meter::FoundMeter>()> findMeters; // the meters that answer
        // Keeps the run's record and certificate in its history folder; throws what it
        // could not write.
        std::function<void(const autocal::RunResult &)> keepRecord;
    };

    AutoCalWindow(CalibrationWindowLink &link, Services services, QWidget *parent = nullptr);
    ~AutoCalWindow() override;

    bool running() const { return m_run->running(); }
    // Takes the card now selected in the calibration window.
    void showCard();
    // Ends a run as Cancel does, with reason in its record ("stopped: ..."); returns once the
    // block is final and the record kept. With the display gone, nothing of the window system
    // runs meanwhile.
    void stopRun(const std::string &reason, bool displayGone = false);

    QLabel *CardLabel;
    QComboBox *MeterBox;       // resource typed in, found, or "manual"
    QPushButton *FindButton;   // looks for meters
    QCheckBox *ScannerCheck;   // a scanner connects each channel in turn
    QComboBox *RangeBox;
    std::array<QCheckBox *, ChannelCapacity> ChannelChecks{};
    QLabel *SwitchImage;       // the range-switch diagram of RangeBox's range
    QLabel *SwitchLabel;       // the same in words
    QPushButton *StartButton;
    QPushButton *CancelButton;
    QPushButton *HistoryButton;
    QProgressBar *Progress;
    QLabel *StatusLabel;
    QLabel *PromptLabel;       // what the operator is to do now
    QLineEdit *ReadingEdit;    // a reading of the manual meter
    QLabel *UnitLabel;         // its unit and the value expected
    QPushButton *AnswerButton; // "Continue" or "Enter"
    QTableWidget *Table;       // a row per channel
    QPlainTextEdit *Diagnoses; // of the failed channels
    QLabel *VerdictLabel;
    ErrorChartView *Chart = nullptr; // after a run

signals:
    void historyWanted();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void RangeBoxChange();
    void StartButtonClick();
    void CancelButtonClick();
    void FindButtonClick();
    void metersFound(const std::vector<meter::FoundMeter> &found);
    void AnswerButtonClick();
    void runProgressed(const QString &text, int done, int total);
    void channelChanged(const autocal::ChannelResult &channel);
    void probeWanted(int channel);
    void readingWanted(const meter::ReadingRequest &request);
    void runFinished(const autocal::RunResult &result);
    void showPrompt(const QString &text, bool askValue);
    void hidePrompt();
    void setInputsEnabled(bool enabled);
    void clearResults();
    std::vector<int> chosenChannels() const;

    CalibrationWindowLink &m_link;
    Services m_services;
    AutoCalRun *m_run;
    QVBoxLayout *m_chartPlace;
    std::map<int, int> m_rowOfChannel;
    meter::Function m_readingFunction = meter::Function::DcVoltage; // of the reading asked for
    int m_channels = 0;      // of the card shown
    int m_range = 0;         // of the run going on or the last one
    std::thread m_discovery; // looks for meters without freezing the window
};
