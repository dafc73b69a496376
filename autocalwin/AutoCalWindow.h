// The automatic calibration window: a meter, a range and channels of the card selected in
// the calibration window; the range-switch diagram to set first; the run's details
// (RunDetailsPanel); Start, Verify (as found only) and Cancel, and after a run with failed
// channels a re-run of just those; progress, the operator's questions, the results
// (AutoCalResultsView) and the verdict with the run's certificate. Beside the card, its asset
// tag and due date from the lab's register, read again after each run; under the verdict, the
// records store's lines for the user. It keeps its meter, size and place in the program's
// settings; on a screen too small for it, its contents scroll.
#pragma once

#include "AutoCalRun.h"
#include "CardLookup.h"
#include "OpenMeter.h"
#include "Record.h"

#include <QWidget>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class AutoCalPrompt;
class AutoCalResultsView;
class CalibrationWindowLink;
class CardRegisterLine;
class RunDetailsPanel;

class AutoCalWindow : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        AutoCalRun::Engine engine;
        AutoCalRun::MeterOpener openMeter;
        std::function<std::vector<meter::FoundMeter>()> findMeters; // the meters that answer
        // A certificate as kept in a run's history folder.
        struct Certificate
        {
            std::string number;
            std::filesystem::path pdf;
        };
        // Keeps the run's record and certificate in its history folder, with info as the window
        // filled it (operator, laboratory, environment), and returns the certificate;
        // nothing for a run that kept no history. Throws what it could not write.
        std::function<std::optional<Certificate>(const autocal::RunResult &, autocal::RecordInfo info)> keepRecord;
    };

    AutoCalWindow(CalibrationWindowLink &link, Services services, QWidget *parent = nullptr);
    ~AutoCalWindow() override;

    bool running() const { return m_run->running(); }
    // Takes the card now selected in the calibration window.
    void showCard();
    // The card's block was changed elsewhere (a restore from the history): what the window
    // shows of the last run no longer describes the card.
    void blockChanged();
    // Ends a run as Cancel does, with reason in its record ("stopped: ..."); returns once the
    // block is final and the record kept. With the display gone, nothing of the window system
    // runs meanwhile.
    void stopRun(const std::string &reason, bool displayGone = false);
    // The card's entry in the lab's register changed elsewhere (its asset tag): read it again.
    void registerChanged();
    // Shows a line of the records store's for the user under the verdict.
    void showStoreNotice(const QString &line);

    QLabel *CardLabel;
    CardRegisterLine *Register; // asset tag, interval, due date
    QComboBox *MeterBox;       // resource typed in, found, or "manual"
    QPushButton *FindButton;   // looks for meters
    QCheckBox *ScannerCheck;   // a scanner connects each channel in turn
    QLabel *StandardLabel;     // the meter as the lab's reference: its certificate and due date
    QCheckBox *OverdueCheck;   // a reference meter past its due date may be used all the same
    QComboBox *RangeBox;
    std::array<QCheckBox *, ChannelCapacity> ChannelChecks{};
    QLabel *SwitchImage;       // the range-switch diagram of RangeBox's range
    QLabel *SwitchLabel;       // the same in words
    RunDetailsPanel *Details;  // NPLC, operator, laboratory, ambient conditions
    QPushButton *StartButton;
    QPushButton *VerifyButton; // as found only; nothing written
    QPushButton *CancelButton;
    QPushButton *RerunButton;  // the last run again on its failed and indeterminate channels
    QPushButton *HistoryButton;
    QProgressBar *Progress;
    QLabel *StatusLabel;
    QLabel *VerdictLabel;
    QLabel *CertificateLabel;  // the last run's certificate number; hidden until a run kept one
    QPushButton *CertificateButton; // opens it in the desktop's viewer
    QLabel *NoticeLabel;       // the records store's last line; hidden until there is one
    AutoCalPrompt *Prompt;       // what the operator is to do now
    AutoCalResultsView *Results; // a row per channel, diagnoses, the error chart

signals:
    void historyWanted();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The meter choice for readings typed in by hand.
    static inline const QString ManualResource = QStringLiteral("manual");

    // What a run is asked to do, from the controls or from the last run.
    struct RunRequest
    {
        QString resource;
        int range = 0;
        bool scanner = false;
        bool verifyOnly = false;
        std::vector<int> channels;
        int points = 2; // judged per channel, from minimum to full scale
    };

    void buildControls();
    void RangeBoxChange();
    void StartButtonClick();
    void VerifyButtonClick();
    void RerunButtonClick();
    // Starts a run as the controls ask, a verification when verifyOnly.
    void startFromControls(bool verifyOnly);
    void startRun(const RunRequest &request);
    void CancelButtonClick();
    void FindButtonClick();
    void metersFound(const std::vector<meter::FoundMeter> &found);
    // Shows the chosen meter's standing when its *IDN? answer is known (a meter found, a run).
    void showStanding(const std::optional<autocal::MeterStanding> &standing);
    void MeterBoxChange();
    // Scrolls the operator's question into view where the window is too small for everything.
    void revealPrompt();
    void runProgressed(const QString &text, int done, int total);
    void runFinished(const autocal::RunResult &result);
    void showCertificate(const std::optional<Services::Certificate> &certificate);
    void setInputsEnabled(bool enabled);
    void clearVerdict();
    void clearResults();
    std::vector<int> chosenChannels() const;

    CalibrationWindowLink &m_link;
    Services m_services;
    QScrollArea *m_scroll; // holds every control
    AutoCalRun *m_run;
    int m_channels = 0;      // of the card shown
    RunRequest m_request;    // of the run going on or the last one
    autocal::RecordInfo m_info; // likewise, for its record
    std::vector<int> m_failed; // channels the last run failed or could not decide
    std::optional<cardmodel::CardKey> m_resultsCard; // whose results are shown
    std::filesystem::path m_certificate; // of the results shown; empty when there is none
    bool m_cancelled = false; // the run going on or the last one was cancelled
    bool m_displayGone = false; // the run was stopped for a lost display: no widget may be touched
    std::thread m_discovery; // looks for meters without freezing the window
};
