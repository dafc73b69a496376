#include "template.h"

#include "ApplicationIdle.h"
#include "CardFamily.h"
#include "DesignFonts.h"
#include "JpegDecoder.h"
#include "LLVELDRV.h"
#include "THelpForm.h"
#include "TSetupSupporter.h"
#include "TTechForm.h"
#include "veldrv.h"

#include <QFile>

namespace {

QImage cardPhotograph()
{
    QFile file(QStringLiteral(":/card.jpg"));
    return file.open(QIODevice::ReadOnly) ? decodeJpeg(file.readAll()) : QImage();
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    setupUi(this);
    UseDesignFontPixels(this);
    BoardImage1->setPicture(cardPhotograph());
    createSetSup();
    resolveReferences();
    connectEvents();
    FormCreate(this);
}

void TMainForm::createSetSup()
{
    SetSup = new TSetupSupporter(this);
    SetSup->setObjectName(QStringLiteral("SetSup"));
    SetSup->setCompanyName(QStringLiteral("ORVAL"));
    SetSup->setCardNameA(QStringLiteral("Vantor-8/16"));
    SetSup->setCardNameB(QStringLiteral("Coreth-8/16"));
    SetSup->setUseCardNameB(false);
    SetSup->setCallHow(QStringLiteral("Monday to Friday, 8 a.m. to 5 p.m. Central Time, at (800) 555-0142"));
    SetSup->setMultiPort(true);
    SetSup->setChannels(8);
    SetSup->setChangeButtons(true);
    SetSup->setbSeries(true);
    SetSup->OnGetCardString = [this](QObject *Sender, std::int32_t CardIndex) {
        return SetSupGetCardString(Sender, CardIndex);
    };
    SetSup->OnGetCardListNotes = [this](QObject *Sender) { return SetSupGetCardListNotes(Sender); };
}

// References between components take effect once every component exists, in the order the
// description lists them.
void TMainForm::resolveReferences()
{
    BoardImage1->setMenu(MainMenu1);
    BoardImage1->setFirst(RangeHighlight1);
    RangeHighlight2->setRadioPanel(RangePanel);
    RangeHighlight1->setRadioPanel(RangePanel);
    HighLevelHighlight->setRadioPanel(HighLevelPanel);
}

void TMainForm::connectEvents()
{
    connect(Exit2, &QAction::triggered, this, [this] { Exit2Click(Exit2); });
    connect(Howtousethisprogram1, &QAction::triggered, this,
            [this] { Howtousethisprogram1Click(Howtousethisprogram1); });
    connect(TechnicalSupport1, &QAction::triggered, this, [this] { TechnicalSupport1Click(TechnicalSupport1); });
    // Every change of the selection, the user's or one made in code (entering the panel resets
    // it), redraws the switch: the drawing always shows the setting the list shows.
    connect(RangeBox, &QComboBox::currentIndexChanged, this, [this] { RangeBoxChange(RangeBox); });
    RangePanel->setOnEnter([this](QObject *Sender) { RangePanelEnter(Sender); });
    // A radio button raises its click when it becomes checked, by the user or from code.
    for (QRadioButton *radio : {HighLevel5Radio, HighLevel33Radio})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            if (checked)
                HighLevelRadioClick(radio);
        });
    HighLevelJumper->setOnClick([this](QObject *Sender) { HighLevelJumperClick(Sender); });
}

void TMainForm::FormCreate(QObject *)
{
    SetApplicationIdleHandler(SetSup, [this](QObject *Sender, bool &Done) { SetSup->AppIdle(Sender, Done); });
}

void TMainForm::Exit2Click(QObject *)
{
    close();
}

// Before the supporter's set-up has run there is no help or support window yet: nothing to show.
void TMainForm::Howtousethisprogram1Click(QObject *)
{
    if (THelpForm *help = SetSup->HelpForm())
        help->show();
}

void TMainForm::TechnicalSupport1Click(QObject *)
{
    if (TTechForm *tech = SetSup->TechForm())
        tech->show();
}

void TMainForm::RangeBoxChange(QObject *)
{
    RangeDips->setBinaryValueStr(rangeSwitchPattern(RangeBox->currentIndex()));
}

void TMainForm::RangePanelEnter(QObject *)
{
    RangeBox->setCurrentIndex(0);
}

void TMainForm::HighLevelRadioClick(QObject *)
{
    HighLevelJumper->setJumperState(HighLevel5Radio->isChecked() ? jsRight : jsLeft);
}

void TMainForm::HighLevelJumperClick(QObject *)
{
    (HighLevelJumper->JumperState() == jsRight ? HighLevel5Radio : HighLevel33Radio)->setChecked(true);
}

QString TMainForm::SetSupGetCardString(QObject *, std::int32_t CardIndex)
{
    return cardString(CardIndex, &QueryCardInfo);
}

QString TMainForm::SetSupGetCardListNotes(QObject *)
{
    // The driver's own lines: why cards are missing and what to do, for a user without a terminal.
    return QString::fromStdString(LLVELDRV::DriverMessages()).trimmed();
}
