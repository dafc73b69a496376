/*
 * Edits the laboratory's name and address and stores them through the lab settings. The dialog
 * object can be opened repeatedly: each opening loads the stored values afresh, so text abandoned
 * with Cancel does not come back. OK saves first, then closes the dialog and emits saved(), so a
 * listener that reloads the settings finds the new values.
 */
#include "LaboratoryDialog.h"

#include "LabSettings.h"

#include "Application.h"
#include "MessageBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

LaboratoryDialog::LaboratoryDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LaboratoryDialog"));
    setWindowTitle(QStringLiteral("Laboratory"));
    auto *form = new QFormLayout(this);
    NameEdit = new QLineEdit(this);
    NameEdit->setMinimumWidth(360);
    AddressEdit = new QPlainTextEdit(this);
    // Tab moves on to the buttons instead of putting a tab character into the address.
    AddressEdit->setTabChangesFocus(true);
    // Five lines of text plus 12 pixels for the frame and margins.
    AddressEdit->setFixedHeight(5 * AddressEdit->fontMetrics().lineSpacing() + 12);
    form->addRow(QStringLiteral("&Name:"), NameEdit);
    form->addRow(QStringLiteral("&Address:"), AddressEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, Guarded([this] { OkButtonClick(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void LaboratoryDialog::open()
{
    const autocal::Laboratory laboratory = autocal::loadLaboratory();
    NameEdit->setText(QString::fromStdString(laboratory.name));
    AddressEdit->setPlainText(QString::fromStdString(laboratory.address));
    NameEdit->setFocus();
    // Returns at once with the dialog window-modal, so the caller learns of a change through
    // saved().
    QDialog::open();
}

void LaboratoryDialog::OkButtonClick()
{
    try {
        autocal::saveLaboratory({NameEdit->text().trimmed().toStdString(),
                                 AddressEdit->toPlainText().trimmed().toStdString()});
    } catch (const std::exception &error) {
        // What was typed stays in the dialog for another try.
        ShowErrorBox(this, QString::fromStdString(error.what()));
        return;
    }
    accept();
    emit saved();
}
