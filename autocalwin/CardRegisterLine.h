// The selected card's line of the lab's register, in the automatic calibration and history
// windows: its asset tag and calibration interval, and when it is due, in red once overdue.
// It is read from the records store off the GUI thread, "Reading the records store..."
// meanwhile; a store that cannot be reached is said in its one line.
#pragma once

#include "Assets.h"
#include "CardLookup.h"

#include <QWidget>

#include <optional>

class QLabel;
class StoreWork;

class CardRegisterLine : public QWidget
{
    Q_OBJECT

public:
    explicit CardRegisterLine(QWidget *parent = nullptr);

    // Reads the card's entry (nothing: no card, an empty line); what an earlier lookup brings
    // later is dropped.
    void lookUp(const std::optional<cardmodel::FoundCard> &card);
    // What the lookup on its way brings is dropped: its window was closed.
    void drop();

    // The card's asset as last read; nothing before, after an error, or when the store holds
    // nothing of the card yet.
    const std::optional<records::Asset> &asset() const { return m_asset; }
    // A lookup is on its way.
    bool reading() const;

    QLabel *TagLabel; // asset tag and interval; the store's line when it cannot be read
    QLabel *DueLabel;

signals:
    // A lookup's outcome is shown.
    void read();

private:
    void showAsset(const std::optional<records::Asset> &asset);
    void showError(const QString &line);
    // A line instead of the entry: reading, or why it cannot be read.
    void showLine(const QString &line, const QString &style);

    StoreWork *m_work;
    std::optional<records::Asset> m_asset;
};
