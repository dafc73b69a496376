#pragma once
#include "SetupTypes.h"
#include "THelpForm.h"
#include "TPCIForm.h"
#include "TTechForm.h"

#include <QObject>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Text for one installed card (CardIndex from 0), or empty to leave the card out.
using TPCIEvent = std::function<QString(QObject *Sender, std::int32_t CardIndex)>;
// Lines the owner adds under the list of installed cards (for example why cards are missing
// and what to do about it); empty for none.
using TNotesEvent = std::function<QString(QObject *Sender)>;
// Event of a calibration run; stored, never fired.
using TCalibEvent = std::function<QString(QObject *Sender, std::uint8_t Channel, bool &ItsAllBad)>;

// Turns a board-picture main window into a complete setup guide. Its owner installs AppIdle as
// the application's idle handler; at the first idle moment the supporter puts a header line
// on the main window, builds the help, technical-support and cards-installed windows, adds
// the cards-installed command to the File menu, lists the installed cards through the driver
// library and OnGetCardString, and shows the help window 100 ms later.
class TSetupSupporter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString CompanyName READ CompanyName WRITE setCompanyName)
    Q_PROPERTY(QString CardNameA READ CardNameA WRITE setCardNameA)
    Q_PROPERTY(QString CardNameB READ CardNameB WRITE setCardNameB)
    Q_PROPERTY(bool UseCardNameB READ UseCardNameB WRITE setUseCardNameB)
    Q_PROPERTY(QString CallHow READ CallHow WRITE setCallHow)
    Q_PROPERTY(bool MultiPort READ MultiPort WRITE setMultiPort)
    Q_PROPERTY(quint8 Channels READ Channels WRITE setChannels)
    Q_PROPERTY(bool ChangeButtons READ ChangeButtons WRITE setChangeButtons)
    Q_PROPERTY(bool bSeries READ bSeries WRITE setbSeries)

public:
    explicit TSetupSupporter(QWidget *owner);
    ~TSetupSupporter() override;

    QString CompanyName() const { return companyName_; }
    void setCompanyName(const QString &value) { companyName_ = value; }
    QString CardNameA() const { return cardNameA_; }
    void setCardNameA(const QString &value) { cardNameA_ = value; }
    QString CardNameB() const { return cardNameB_; }
    void setCardNameB(const QString &value) { cardNameB_ = value; }
    bool UseCardNameB() const { return useCardNameB_; }
    void setUseCardNameB(bool value) { useCardNameB_ = value; }
    QString CallHow() const { return callHow_; }
    void setCallHow(const QString &value) { callHow_ = value; }
    bool MultiPort() const { return multiPort_; }
    void setMultiPort(bool value) { multiPort_ = value; }
    std::uint8_t Channels() const { return channels_; }
    void setChannels(std::uint8_t value) { channels_ = value; }
    bool ChangeButtons() const { return changeButtons_; }
    void setChangeButtons(bool value) { changeButtons_ = value; }
    bool bSeries() const { return bSeries_; }
    void setbSeries(bool value) { bSeries_ = value; }

    // Events; empty when unassigned. Whether OnGetCardString is assigned also decides whether
    // the cards-installed window, its menu command and the help text's hint exist at all.
    // The calibration-run events are kept for the owner; nothing in this system fires them.
    TNotifyEvent OnBeginCalib;
    TPCIEvent OnGetCardString;
    // Asked once, after the cards are listed, when the cards-installed window exists.
    TNotesEvent OnGetCardListNotes;
    TCalibEvent OnGetCalibString;
    TNotifyEvent OnStopButtonClick;
    TNotifyEvent OnStartButtonClick;

    // CardNameB when UseCardNameB, else CardNameA.
    QString CardName() const;
    // " Series" when bSeries, else empty.
    QString SeriesSuffix() const;

    // The application's idle handler: removes itself, then runs the set-up once.
    void AppIdle(QObject *Sender, bool &Done);
    // The one-time set-up of the main window.
    void DoSetup();
    // Shows the cards-installed window as the set-up left it.
    void DisplayPCIClick(QObject *Sender);
    // Hides the window that holds the clicked Close button.
    void CloseButtonClick(QObject *Sender);

    // The help window is to be shown at the next timer tick.
    bool HelpPending() const { return helpPending_; }

    // Empty until the set-up has run; PCIForm stays empty without OnGetCardString.
    QLabel *HeaderLabel() const { return headerLabel_; }
    THelpForm *HelpForm() const { return helpForm_; }
    TTechForm *TechForm() const { return techForm_; }
    TPCIForm *PCIForm() const { return pciForm_; }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QWidget *MainWindow() const;
    void AddHeaderLabel();
    void AddDisplayPCICommand(const QString &cardName);
    bool ListCards();
    void UpdateTimer();

    QString companyName_;
    QString cardNameA_;
    QString cardNameB_;
    bool useCardNameB_ = false;
    QString callHow_;
    bool multiPort_ = false;
    std::uint8_t channels_ = 8;
    bool changeButtons_ = true;
    bool bSeries_ = true;

    bool helpPending_ = false;
    int helpTimer_ = 0;   // id of the running help timer, 0 when stopped
    // Owned by the main window, which may destroy them first.
    QPointer<QLabel> headerLabel_;
    QPointer<TPCIForm> pciForm_;
    QPointer<THelpForm> helpForm_;
    QPointer<TTechForm> techForm_;
};
