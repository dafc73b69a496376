/*
 * Shows one question at a time and emits answered once it has a usable answer. Both kinds of
 * question go through ask(), which shows or hides the reading field; that field's visibility later
 * tells AnswerButtonClick() whether to parse a number or just to confirm. A reading that does not
 * parse leaves the question open with the error under it.
 */
#include "AutoCalPrompt.h"

#include "Application.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

AutoCalPrompt::AutoCalPrompt(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    PromptLabel = new QLabel(this);
    PromptLabel->setWordWrap(true);
    ReadingEdit = new QLineEdit(this);
    ReadingEdit->setMaximumWidth(120);
    UnitLabel = new QLabel(this);
    AnswerButton = new QPushButton(this);
    row->addWidget(PromptLabel, 1);
    row->addWidget(ReadingEdit);
    row->addWidget(UnitLabel);
    row->addWidget(AnswerButton);
    connect(AnswerButton, &QPushButton::clicked, this, Guarded([this] { AnswerButtonClick(); }));
    connect(ReadingEdit, &QLineEdit::returnPressed, this, Guarded([this] { AnswerButtonClick(); }));
    hide();
}

void AutoCalPrompt::askProbe(int channel)
{
    ask(QStringLiteral("Put the meter's probe on the output of channel %1, then press Continue.").arg(channel), false);
}

void AutoCalPrompt::askReading(const meter::ReadingRequest &request)
{
    // Kept for the answer, which is parsed as a reading of this function.
    m_readingFunction = request.function;
    // A handheld meter shows a current loop in mA; the meter layer counts in A.
    const bool current = request.function == meter::Function::DcCurrent;
    const QString unit = current ? QStringLiteral("mA") : QStringLiteral("V");
    ask(QStringLiteral("Measure %1 and type the meter's reading.").arg(QString::fromStdString(request.probe)), true);
    // Only the display is scaled: an expected 0.02 A reads "mA   expected 20.0000 mA", while 5 V
    // stays 5.0000.
    UnitLabel->setText(
        QStringLiteral("%1   expected %2 %1").arg(unit).arg(request.expected * (current ? 1000 : 1), 0, 'f', 4));
}

void AutoCalPrompt::ask(const QString &text, bool askValue)
{
    PromptLabel->setText(text);
    ReadingEdit->clear();
    ReadingEdit->setVisible(askValue);
    UnitLabel->setVisible(askValue);
    AnswerButton->setText(askValue ? QStringLiteral("&Enter") : QStringLiteral("C&ontinue"));
    show();
    window()->raise();
    window()->activateWindow();
    if (askValue)
        ReadingEdit->setFocus();
    else
        AnswerButton->setFocus();
}

void AutoCalPrompt::withdraw()
{
    hide();
}

void AutoCalPrompt::AnswerButtonClick()
{
    // A withdrawn or already answered question gives no second answer.
    if (!isVisible())
        return;
    double value = 0;
    if (ReadingEdit->isVisible()) {
        std::string error;
        const std::optional<double> reading
            = meter::parseTypedReading(ReadingEdit->text().toStdString(), m_readingFunction, error);
        if (!reading) {
            // Only the first line, the question, is kept, so that a second bad entry replaces the
            // earlier error instead of adding to it.
            PromptLabel->setText(PromptLabel->text().section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n')
                                 + QString::fromStdString(error));
            ReadingEdit->selectAll();
            ReadingEdit->setFocus();
            return;
        }
        value = *reading;
    }
    // Hidden before the signal goes out: a slot that asks the next question at once would
    // otherwise have it hidden again.
    withdraw();
    emit answered(value);
}
