// What is particular to the Vantor and Sebrin cards: range switch patterns and model names.
#pragma once

#include <QString>

#include <cstdint>

// The range switch pattern ('1' = ON, first character = switch 1) for an index of the range list;
// the empty text, which the switch ignores, when no item is selected.
QString rangeSwitchPattern(int rangeIndex);

// The model name for a device identifier, or the empty text for a card of another family.
QString modelName(std::uint32_t deviceId);

// The cards-installed list entry of a card: model, line break, base address; empty for other models.
QString cardDescription(std::uint32_t deviceId, std::uint32_t base);

// The driver's card query (QueryCardInfo's form); tests pass their own.
using CardInfoQuery = std::uint32_t (*)(std::int32_t card, std::uint32_t *deviceId, std::uint32_t *base,
                                        std::uint32_t *nameSize, char *name);

// Asks the driver about the card and describes it; empty when the query fails or the model is foreign.
QString cardString(std::int32_t cardIndex, CardInfoQuery query);
