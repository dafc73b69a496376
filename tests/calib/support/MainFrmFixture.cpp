/*
 * Prepares the simulated cards and the window for each test. Known trim bytes are written first,
 * then the access trace is marked, and only then is the window created, so it finds the known
 * bytes and its own accesses are what the trace shows.
 */
#include "MainFrmFixture.h"

#include <QPushButton>

CalImage MainFrmFixture::KnownBlock()
{
    CalImage block{};
    for (int i = 0; i < 0xE0; ++i)
        block[i] = static_cast<uint8_t>(i);
    return block;
}

void MainFrmFixture::SetUp()
{
    const QStringList cards = QString::fromLocal8Bit(qgetenv("VELDRV_SIM_CARDS")).split(QLatin1Char(','));
    for (const QString &card : cards) {
        // For "48D0@B800:B400" this yields "B400", read as hex below. An entry without a colon
        // yields nothing and is skipped.
        const QString calBase = card.section(QLatin1Char(':'), 1);
        if (!calBase.isEmpty())
            CalRegisters{0, static_cast<uint16_t>(calBase.toUInt(nullptr, 16))}.WriteBlock(KnownBlock());
    }
    SimCards::Instance().Mark();
    frm = std::make_unique<TMainFrm>();
}

void MainFrmFixture::Reach(TCalMode mode)
{
    if (mode == cmChooseRanges)
        return;
    // The ranges must be set before either scale step; full scale is reached without passing
    // through min scale.
    frm->RangesButton->click();
    if (mode == cmMinScale)
        frm->ZeroButton->click();
    else if (mode == cmFullScale)
        frm->FSVButton->click();
    ASSERT_EQ(frm->CalMode, mode);
}

std::vector<PortAccess> MainFrmFixture::TrimAccesses(uint32_t calBase)
{
    std::vector<PortAccess> trims;
    for (const PortAccess &access : SimCards::Instance().Accesses()) {
        if ((access.Op == QLatin1String("inb") || access.Op == QLatin1String("outb")) && access.Port >= calBase
            && access.Port < calBase + 0xE0)
            trims.push_back(access);
    }
    return trims;
}
