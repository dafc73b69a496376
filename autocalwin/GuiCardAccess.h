// The engine's way to the card when it runs on a worker thread: every register access is
// carried out on the thread that owns the card (the GUI thread) while the worker waits.
#pragma once

#include "CardAccess.h"

#include <functional>

class QObject;

class GuiCardAccess : public autocal::CardAccess
{
public:
    // owner lives on the thread that may touch the card; card gives the bases.
    GuiCardAccess(QObject *owner, const CalRegisters &card);

    CalImage readBlock() override;
    void writeBlock(const CalImage &image) override;
    int readRange(int channel) override;
    void writeRange(int channel, int range) override;
    int readTrim(TCalMode mode, int range, int channel) override;
    void writeTrim(TCalMode mode, int range, int channel, int fieldValue) override;
    void writeOutput(int channel, int word) override;

private:
    // Runs access on the owner's thread and returns when it is done; what it throws is
    // thrown here, on the caller's thread.
    void onOwnerThread(const std::function<void()> &access);

    QObject *m_owner;
    CalRegisters m_card;
};
