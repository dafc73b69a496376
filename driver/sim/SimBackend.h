// The simulated card set: an ordinary backend whose cards live in files.
#pragma once

#include "Backend.h"
#include "SimCard.h"
#include "StateDirectory.h"

#include <memory>
#include <vector>

namespace veldrv {

class SimBackend final : public Backend {
public:
    // Cards from VELDRV_SIM_CARDS, state in simStateDirectory(); problems with either are
    // reported on standard error, one line each.
    static std::unique_ptr<SimBackend> fromEnvironment();

    // An empty stateDirectory keeps the cards' state in memory only; so does one that cannot
    // be made, opened or trusted (one line on standard error).
    SimBackend(const std::vector<SimCardEntry> &cards, const std::string &stateDirectory);

    int32_t cardCount() const override;
    bool cardInfo(int32_t card, CardInfo &info) const override;
    bool barBase(int32_t card, uint32_t bar, uint32_t &base) const override;
    uint32_t read(uint32_t port, PortWidth width) override;
    void write(uint32_t port, PortWidth width, uint32_t value) override;

    const std::vector<std::unique_ptr<SimCard>> &cards() const { return m_cards; }
    // Where the cards keep their state; empty when in memory only.
    const std::string &stateDirectory() const;
    // The card whose register or calibration window starts at base, or null.
    SimCard *cardAt(uint32_t base) const;

private:
    std::unique_ptr<StateFolder> m_folder;         // folder of the cards' files, or null
    std::vector<std::unique_ptr<SimCard>> m_cards; // in the order of the card list
};

} // namespace veldrv
