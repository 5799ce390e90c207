// Lists of the deck's names and look-ups by name, from the one table.
#include "driver/deck-values.h"

namespace kolvex {

std::string deckValueNames(bool DeckValue::*flag) {
  std::string names;
  for (const DeckValue &value : kDeckValues) {
    if (!(value.*flag)) continue;
    if (!names.empty()) names += ", ";
    names += value.name;
  }
  return names;
}

std::optional<double RunInput::*> realDeckValue(std::string_view name) {
  const DeckValue *value = findDeckValue(name);
  if (!value || !value->real) return std::nullopt;
  return value->real;
}

}  // namespace kolvex
