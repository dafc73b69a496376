// Gives the selected card an asset tag in the records store, as calib-cli tag does: the tag is
// checked as it is typed, and one that is on another card moves here only when the user, told
// which card has it, says that card was moved here. The store is written off the GUI thread.
#pragma once

#include "Row.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class StoreWork;

class SetTagDialog : public QDialog
{
    Q_OBJECT

public:
    // For card, whose tag is now currentTag (empty: none).
    SetTagDialog(const records::CardInfo &card, const QString &currentTag, QWidget *parent = nullptr);

    QLineEdit *TagEdit;
    QLabel *ProblemLabel; // what is wrong with the tag typed, the store's line, or that it is written
    QPushButton *OkButton;

    // What the tag's assignment did, as a sentence, once accepted.
    QString changeText() const { return m_changeText; }

private:
    struct Outcome;

    void tagEdited();
    void assign(bool move);
    void assigned(const Outcome &outcome);
    void setWriting(bool writing);

    records::CardInfo m_card;
    QString m_currentTag;
    QString m_changeText;
    StoreWork *m_work;
};
