#pragma once
#include "TSupportForm.h"

class QPlainTextEdit;
class QPushButton;

// The cards-installed window: one entry per card the supporter found.
class TPCIForm : public TSupportForm
{
    Q_OBJECT

public:
    explicit TPCIForm(QWidget *owner);

    QPlainTextEdit *PCIMemo = nullptr;
    QPushButton *CloseButton = nullptr;
};

// The cards-installed window with an empty list, already shown; the caller connects its Close button.
TPCIForm *BuildPCIForm(QWidget *owner, const QString &cardName);
