/*
 * Presents a set of simulated cards as port hardware: each access is matched against the cards'
 * two port windows and handed on as an offset into the one it hits. The cards are built once from
 * a list, sharing one state folder if it can be opened. Card numbers are positions in that list.
 */
#include "SimBackend.h"

#include "Messages.h"
#include "StateDirectory.h"

#include <cstdio>

namespace veldrv {
namespace {

// The lower bound is tested first so that the subtraction cannot wrap. Adding the size to the base
// instead could overflow near the top: port 0xFFFFFFF0 with base 0xFFFFFF00 simply gives offset
// 0xF0.
bool inWindow(uint32_t port, uint32_t windowBase)
{
    return port >= windowBase && port - windowBase < simWindowSize;
}

} // namespace

std::unique_ptr<SimBackend> SimBackend::fromEnvironment()
{
    const SimCardList list = simCardsFromEnvironment();
    for (const auto &problem : list.problems)
        report("veldrv: " + problem);
    // The state directory is not asked for when there are no cards to keep state for.
    return std::make_unique<SimBackend>(list.cards, list.cards.empty() ? std::string() : simStateDirectory());
}

SimBackend::SimBackend(const std::vector<SimCardEntry> &cards, const std::string &stateDirectory)
{
    if (!stateDirectory.empty()) {
        std::string error;
        m_folder = std::make_unique<StateFolder>(stateDirectory, error);
        if (!m_folder->isOpen()) {
            report("veldrv: " + error + "; the simulated cards keep their state in memory only");
            // Dropping the folder makes get() below return null, which is how the cards learn to
            // stay in memory.
            m_folder.reset();
        }
    }
    // The cards get a plain pointer while the backend keeps ownership of the folder.
    for (const auto &entry : cards)
        m_cards.push_back(std::make_unique<SimCard>(entry, m_folder.get()));
}

const std::string &SimBackend::stateDirectory() const
{
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    static const std::string none;
    return m_folder ? m_folder->path() : none;
}

int32_t SimBackend::cardCount() const
{
    return static_cast<int32_t>(m_cards.size());
}

bool SimBackend::cardInfo(int32_t card, CardInfo &info) const
{
    if (card < 0 || card >= cardCount())
        return false;
    const SimCardEntry &entry = m_cards[card]->entry();
    char name[40];
    std::snprintf(name, sizeof name, "Simulated card %04X", entry.deviceId);
    info = {name, entry.deviceId, entry.base, entry.bar3Base};
    return true;
}

bool SimBackend::barBase(int32_t card, uint32_t bar, uint32_t &base) const
{
    // BAR 3 is the one answered for; any other number is refused like a bad card index, and base
    // is left as it was.
    if (card < 0 || card >= cardCount() || bar != 3)
        return false;
    base = m_cards[card]->entry().bar3Base;
    return true;
}

// Cards are tried in list order and the register window before the calibration one, so the first
// match wins if windows overlap. A port in no window gives undecodedValue for the width.
uint32_t SimBackend::read(uint32_t port, PortWidth width)
{
    for (const auto &card : m_cards) {
        if (inWindow(port, card->entry().base))
            return card->readRegisters(port - card->entry().base, width);
        if (inWindow(port, card->entry().bar3Base))
            return card->readCalibration(port - card->entry().bar3Base, width);
    }
    return undecodedValue(width);
}

// Uses the same search order as read, so both reach the same card for a port; a write that matches
// no window is dropped.
void SimBackend::write(uint32_t port, PortWidth width, uint32_t value)
{
    for (const auto &card : m_cards) {
        if (inWindow(port, card->entry().base))
            return card->writeRegisters(port - card->entry().base, width, value);
        if (inWindow(port, card->entry().bar3Base))
            return card->writeCalibration(port - card->entry().bar3Base, width, value);
    }
}

// Matches a base exactly, unlike read and write: a port further inside a window finds nothing. The
// backend still owns the card returned.
SimCard *SimBackend::cardAt(uint32_t base) const
{
    for (const auto &card : m_cards)
        if (card->entry().base == base || card->entry().bar3Base == base)
            return card.get();
    return nullptr;
}

} // namespace veldrv
