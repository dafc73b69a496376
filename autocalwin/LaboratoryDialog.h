// The calibration laboratory's name and address, which every certificate names; saved in the
// calibration programs' settings, where calib-cli lab keeps them too.
#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class LaboratoryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LaboratoryDialog(QWidget *parent = nullptr);

    // Shows the laboratory as last saved.
    void open() override;

    QLineEdit *NameEdit;
    QPlainTextEdit *AddressEdit; // several lines
    QPushButton *OkButton;

signals:
    void saved();

private:
    void OkButtonClick();
};
