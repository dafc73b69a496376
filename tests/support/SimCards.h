// The simulated driver for a test program: a fresh state folder, a trace file and the
// cards the program asks for, set before the first driver call. The driver reads them
// once per process, so each test program has one card set.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// One line of the driver's port trace.
struct PortAccess
{
    uint64_t Micros; // time of the access [µs]
    QString Op;      // inb, outb, outw
    uint32_t Port;
    uint32_t Value;
};

class SimCards : public ::testing::Environment
{
public:
    // cards as VELDRV_SIM_CARDS takes them; the empty string means no card.
    explicit SimCards(const char *cards);

    void SetUp() override;

    static SimCards &Instance();
    QString Folder() const { return m_dir.path(); }

    // Starts a new stretch of the trace; Accesses() returns what came after it.
    void Mark();
    std::vector<PortAccess> Accesses() const;

private:
    QByteArray m_cards;
    QTemporaryDir m_dir;
    qint64 m_mark = 0;
};

// Registers the environment for this test program.
#define SIM_CARDS(cards) \
    static ::testing::Environment *const simCardsEnvironment = ::testing::AddGlobalTestEnvironment(new SimCards(cards))

// Accesses with the given operation whose port lies in [first, first + count).
std::vector<PortAccess> Select(const std::vector<PortAccess> &accesses, const char *op, uint32_t first,
                               uint32_t count);
