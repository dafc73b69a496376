// A backend without cards: what the library offers when the chosen backend cannot run.
#pragma once

#include "Backend.h"

namespace veldrv {

class NoCardsBackend final : public Backend {
public:
    int32_t cardCount() const override { return 0; }
    bool cardInfo(int32_t, CardInfo &) const override { return false; }
    bool barBase(int32_t, uint32_t, uint32_t &) const override { return false; }
    uint32_t read(uint32_t, PortWidth width) override { return undecodedValue(width); }
    void write(uint32_t, PortWidth, uint32_t) override {}
};

} // namespace veldrv
