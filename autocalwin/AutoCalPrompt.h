// The question a run puts to the operator in the automatic calibration window: place the probe
// (Continue), or type the manual meter's reading (Enter), which is checked before it goes on.
#pragma once

#include "ManualMeter.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class AutoCalPrompt : public QWidget
{
    Q_OBJECT

public:
    explicit AutoCalPrompt(QWidget *parent = nullptr);

    void askProbe(int channel);
    void askReading(const meter::ReadingRequest &request);
    // The question is no longer open (answered, or the run ended).
    void withdraw();

    QLabel *PromptLabel;       // what the operator is to do now
    QLineEdit *ReadingEdit;    // a reading of the manual meter
    QLabel *UnitLabel;         // its unit and the value expected
    QPushButton *AnswerButton; // "Continue" or "Enter"

signals:
    // The probe is placed (value 0), or the reading [V or A] typed.
    void answered(double value);

private:
    void ask(const QString &text, bool askValue);
    void AnswerButtonClick();

    meter::Function m_readingFunction = meter::Function::DcVoltage; // of the reading asked for
};
