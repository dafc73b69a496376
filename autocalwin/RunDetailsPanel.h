// The run's details in the automatic calibration window: the meter's integration time, the
// points each channel is judged at, who calibrates, the laboratory, the ambient conditions.
// Operator, NPLC and points are kept in the program's settings; the ambient readings change and
// are not. Who approves the certificate is no detail of the run: a signatory approves it
// afterwards in the History window.
#pragma once

#include "RunFields.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class LaboratoryDialog;

class RunDetailsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit RunDetailsPanel(QWidget *parent = nullptr);

    // The details as typed; nothing after telling the operator what is wrong, with the field
    // to put right focused.
    std::optional<RunDetails> read();
    // What the operator typed, for the next session.
    void remember() const;
    // The laboratory as now saved (calib-cli lab may have changed it meanwhile), also shown.
    autocal::Laboratory laboratory();

    QLineEdit *OperatorEdit;
    QLabel *LaboratoryLabel; // the laboratory's name, its address as tool tip
    QPushButton *LaboratoryButton;
    LaboratoryDialog *Laboratory;
    QLineEdit *NplcEdit;
    QSpinBox *PointsBox; // judged points per channel, from minimum to full scale
    QLineEdit *TemperatureEdit; // [degrees Celsius]; empty: not recorded
    QLineEdit *HumidityEdit;    // relative [%]; likewise

private:
    void showLaboratory(const autocal::Laboratory &laboratory);
    QLineEdit *fieldOf(RunField field) const;
};
