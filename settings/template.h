// The setup guide's main window for the Vantor and Sebrin cards: the card photograph with its
// circles, the output-range and logic-high panels, the menus and the setup supporter.
#pragma once

#include "ui_template.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>

class TSetupSupporter;

class TMainForm : public QMainWindow, public Ui::TMainForm {
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);

    // Created after the window's other components, as the description lists it last.
    TSetupSupporter *SetSup = nullptr;

    void FormCreate(QObject *Sender);
    void Exit2Click(QObject *Sender);
    void Howtousethisprogram1Click(QObject *Sender);
    void TechnicalSupport1Click(QObject *Sender);
    void RangeBoxChange(QObject *Sender);
    void RangePanelEnter(QObject *Sender);
    void HighLevelRadioClick(QObject *Sender);
    void HighLevelJumperClick(QObject *Sender);
    QString SetSupGetCardString(QObject *Sender, std::int32_t CardIndex);
    QString SetSupGetCardListNotes(QObject *Sender);

private:
    void createSetSup();
    void resolveReferences();
    void connectEvents();
};
