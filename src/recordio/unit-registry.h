// The open units of the run, in the order they were opened, so that every way
// of ending can close them.
#pragma once

namespace kolvex {

class Unit;

struct UnitRegistry {
  static void add(Unit *unit);
  static void remove(Unit *unit);
  static Unit *firstOpen();  // nullptr when none is open
};

}  // namespace kolvex
