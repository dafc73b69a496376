/*
 * Lays out the fields for a run's details, fills them from the settings and gives them back
 * checked. The constructor loads the remembered operator, integration time and points; read()
 * passes the typed texts to ReadRunFields and, on a refusal, leads the operator to the field at
 * fault. remember() writes the settings back and is a separate call, so reading the fields stores
 * nothing. The laboratory is kept apart from these: it is loaded from the lab settings whenever it
 * is asked for, and its own dialog changes it.
 */
#include "RunDetailsPanel.h"

#include "LabSettings.h"
#include "LaboratoryDialog.h"
#include "LoginName.h"
#include "RunInputs.h"
#include "SettingsFile.h"

#include "MessageBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The constructor reads under the same keys that remember() writes, so renaming one loses what
// users have stored under it.
const QString OperatorKey = QStringLiteral("autocal/operator");
// Earlier versions remembered who authorised the last run; a signatory approves each now.
const QString AuthorisedKey = QStringLiteral("autocal/authorisedBy");
const QString NplcKey = QStringLiteral("autocal/nplc");
const QString PointsKey = QStringLiteral("autocal/points");

// A short field with its unit after it.
QLineEdit *NumberField(QWidget *parent, QHBoxLayout *row, const QString &unit, int width)
{
    // The width is fixed, so the rows built with this end in a stretch that takes up the spare
    // space and keeps field and unit together at the left.
    auto *edit = new QLineEdit(parent);
    edit->setFixedWidth(width);
    row->addWidget(edit);
    row->addWidget(new QLabel(unit, parent));
    return edit;
}

} // namespace

RunDetailsPanel::RunDetailsPanel(QWidget *parent)
    : QWidget(parent)
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);

    OperatorEdit = new QLineEdit(this);
    OperatorEdit->setObjectName(QStringLiteral("OperatorEdit"));
    auto *operatorLabel = new QLabel(QStringLiteral("O&perator:"), this);
    // The form makes no buddy for a label passed in as a widget, and without one Alt+P would not
    // reach the field.
    operatorLabel->setBuddy(OperatorEdit);
    form->addRow(operatorLabel, OperatorEdit);

    auto *laboratoryRow = new QHBoxLayout;
    LaboratoryLabel = new QLabel(this);
    LaboratoryLabel->setObjectName(QStringLiteral("LaboratoryLabel"));
    LaboratoryLabel->setTextFormat(Qt::PlainText);
    // A long name wraps on a narrow window rather than be cut off.
    LaboratoryLabel->setWordWrap(true);
    // Two lines are reserved even for a short name, so the rows below stay in place when a name of
    // up to two lines replaces it.
    LaboratoryLabel->setMinimumHeight(2 * LaboratoryLabel->fontMetrics().lineSpacing());
    LaboratoryButton = new QPushButton(QStringLiteral("&Laboratory..."), this);
    laboratoryRow->addWidget(LaboratoryLabel, 1);
    laboratoryRow->addWidget(LaboratoryButton);
    form->addRow(QStringLiteral("Laboratory:"), laboratoryRow);
    // Made once as a child of the panel and reused, since its open() reloads the stored values.
    Laboratory = new LaboratoryDialog(this);

    // Room for "0.001" and for the hint an empty ambient field shows.
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("not recorded")) + 16;
    // The points share the integration time's row: both say how each channel is measured, and
    // the panel stays no taller than the meter's side.
    auto *nplcRow = new QHBoxLayout;
    NplcEdit = NumberField(this, nplcRow, QStringLiteral("PLC"), numberWidth);
    NplcEdit->setObjectName(QStringLiteral("NplcEdit"));
    NplcEdit->setToolTip(QStringLiteral("The meter's integration time in power-line cycles, from 0.001 to 100: longer "
                                        "is quieter and slower."));
    nplcRow->addSpacing(12);
    PointsBox = new QSpinBox(this);
    PointsBox->setObjectName(QStringLiteral("PointsBox"));
    // Set before the stored value is put in below, because the box limits a value to the range it
    // has at that moment. With 5 points the span has 4 gaps, hence the 25 % in the tool tip.
    PointsBox->setRange(autocal::MinPoints, autocal::MaxPoints);
    PointsBox->setToolTip(QStringLiteral("The points each channel is judged at, evenly spaced from minimum to full "
                                         "scale: 2 is the ends only, 5 every 25 % of the span. The trims are set at "
                                         "the ends; the points between them only judge."));
    // No Alt key of its own: every letter of the word has one in this window already (Alt+T
    // starts the run); Tab from NPLC comes here.
    auto *pointsLabel = new QLabel(QStringLiteral("Points:"), this);
    pointsLabel->setBuddy(PointsBox);
    nplcRow->addWidget(pointsLabel);
    nplcRow->addWidget(PointsBox);
    nplcRow->addStretch(1);
    auto *nplcLabel = new QLabel(QStringLiteral("&NPLC:"), this);
    // The row is a layout rather than a single widget, so the label has to be told which of its
    // fields Alt+N focuses.
    nplcLabel->setBuddy(NplcEdit);
    form->addRow(nplcLabel, nplcRow);

    // Temperature and humidity a row each, so that the panel stays narrow beside the meter's.
    auto *temperatureRow = new QHBoxLayout;
    TemperatureEdit = NumberField(this, temperatureRow, QStringLiteral("\u00B0C"), numberWidth);
    TemperatureEdit->setObjectName(QStringLiteral("TemperatureEdit"));
    temperatureRow->addStretch(1);
    auto *humidityRow = new QHBoxLayout;
    HumidityEdit = NumberField(this, humidityRow, QStringLiteral("%"), numberWidth);
    HumidityEdit->setObjectName(QStringLiteral("HumidityEdit"));
    humidityRow->addStretch(1);
    for (QLineEdit *edit : {TemperatureEdit, HumidityEdit})
        edit->setPlaceholderText(QStringLiteral("not recorded"));
    TemperatureEdit->setToolTip(QStringLiteral("The room's temperature during the run, for the certificate."));
    HumidityEdit->setToolTip(QStringLiteral("The room's relative humidity during the run, for the certificate."));
    auto *temperatureLabel = new QLabel(QStringLiteral("T&emperature:"), this);
    temperatureLabel->setBuddy(TemperatureEdit);
    form->addRow(temperatureLabel, temperatureRow);
    auto *humidityLabel = new QLabel(QStringLiteral("H&umidity:"), this);
    humidityLabel->setBuddy(HumidityEdit);
    form->addRow(humidityLabel, humidityRow);

    const QSettings settings = autocal::programSettings();
    // The login name stands in when no operator has been stored. An operator stored as empty text
    // stays empty, as the default applies to a missing key.
    OperatorEdit->setText(settings.value(OperatorKey, QString::fromStdString(autocal::loginName())).toString());
    NplcEdit->setText(settings.value(NplcKey, QStringLiteral("1")).toString());
    // Stored text that is no number becomes 0, and the box's range then limits it like any other
    // value outside the range.
    PointsBox->setValue(settings.value(PointsKey, autocal::MinPoints).toInt());
    showLaboratory(autocal::loadLaboratory());

    connect(LaboratoryButton, &QPushButton::clicked, Laboratory, &LaboratoryDialog::open);
    // Loads the laboratory again from the settings rather than taking the dialog's text, so the
    // label shows what was really stored.
    connect(Laboratory, &LaboratoryDialog::saved, this, [this] { laboratory(); });
}

std::optional<RunDetails> RunDetailsPanel::read()
{
    // The order matters, as the texts carry no names: NPLC, operator, temperature, humidity. The
    // points are not passed, since the spin box keeps them within range itself.
    const RunFieldsRead read = ReadRunFields(
        {NplcEdit->text(), OperatorEdit->text(), TemperatureEdit->text(), HumidityEdit->text()});
    if (!read.details) {
        ShowErrorBox(window(), read.problem);
        // The refusal names its field, which is focused with its text selected, so that typing
        // replaces the refused entry.
        QLineEdit *field = fieldOf(read.field);
        field->setFocus();
        field->selectAll();
    }
    // Empty after a refusal, which the operator has been told of by now, so the caller need not
    // show a second message.
    return read.details;
}

void RunDetailsPanel::remember() const
{
    QSettings settings = autocal::privateSettings();
    // Stored as typed apart from outer spaces. Nothing is checked here, so a value that read()
    // would refuse is kept as well.
    settings.setValue(OperatorKey, OperatorEdit->text().trimmed());
    settings.remove(AuthorisedKey);
    settings.setValue(NplcKey, NplcEdit->text().trimmed());
    settings.setValue(PointsKey, PointsBox->value());
}

autocal::Laboratory RunDetailsPanel::laboratory()
{
    // Loaded on each call, so the caller gets the same laboratory that the label shows from then
    // on.
    const autocal::Laboratory laboratory = autocal::loadLaboratory();
    showLaboratory(laboratory);
    return laboratory;
}

void RunDetailsPanel::showLaboratory(const autocal::Laboratory &laboratory)
{
    // An empty name is allowed; the label then says what that means for the certificates instead
    // of staying blank.
    LaboratoryLabel->setText(laboratory.name.empty() ? QStringLiteral("not set: certificates name no laboratory")
                                                     : QString::fromStdString(laboratory.name));
    LaboratoryLabel->setToolTip(QString::fromStdString(laboratory.address));
}

QLineEdit *RunDetailsPanel::fieldOf(RunField field) const
{
    // No default case, so a compiler that checks enum switches can point out a field added later.
    // Humidity leaves the switch for the final return, which gives the function a result on every
    // path.
    switch (field) {
    case RunField::Nplc:
        return NplcEdit;
    case RunField::Operator:
        return OperatorEdit;
    case RunField::Temperature:
        return TemperatureEdit;
    case RunField::Humidity:
        break;
    }
    return HumidityEdit;
}
