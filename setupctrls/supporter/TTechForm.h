#pragma once
#include "TSupportForm.h"

class QPlainTextEdit;
class QPushButton;

// The technical-support window: how to reach the maker's support.
class TTechForm : public TSupportForm
{
    Q_OBJECT

public:
    explicit TTechForm(QWidget *owner);

    QPlainTextEdit *TechMemo = nullptr;
    QPushButton *CloseButton = nullptr;
};

// The support text: two paragraphs, separated by an empty line (lines end in CR LF).
QString TechSupportText(const QString &companyName, const QString &callHow);

// The technical-support window, hidden; the caller connects its Close button.
TTechForm *BuildTechForm(QWidget *owner, const QString &companyName, const QString &callHow);
