// The units through libudunits2 and its own unit database (the XML files the
// library was installed with).
#include "job/unit-check.h"

#include <udunits2.h>

#include <array>
#include <memory>

namespace kolvex::job {

namespace {

// Judges a unit by asking UDUNITS whether it converts to a reference such as metres or seconds,
// and gets the metre factor and the time spelling from units parsed the same way. Text goes
// through one process-wide unit system into an owning pointer, which is null when the system or
// the parse fails, so callers test it before use. The pointer frees its unit on leaving scope,
// while the system outlives them.
struct UnitFree {
  void operator()(ut_unit *unit) const { ut_free(unit); }
};
using Unit = std::unique_ptr<ut_unit, UnitFree>;

// The unit database is read once per process (about 30 ms) and kept for
// every check after it; nothing frees it before the program ends.
ut_system *unitSystem() {
  static ut_system *const system = [] {
    // Set before the database is read, so that a failed read prints nothing either.
    ut_set_error_message_handler(ut_ignore);  // the callers say what is wrong
    return ut_read_xml(nullptr);
  }();
  return system;
}

Unit parsed(const std::string &text) {
  ut_system *system = unitSystem();
  return Unit{system ? ut_parse(system, text.c_str(), UT_UTF8) : nullptr};
}

std::string definitionOf(const ut_unit *unit) {
  std::array<char, 256> text{};
  const int length = ut_format(unit, text.data(), text.size() - 1, UT_NAMES | UT_UTF8);
  return length < 0 ? std::string{"something else"} : std::string{text.data(), static_cast<std::size_t>(length)};
}

bool convertible(const ut_unit *unit, const char *to) {
  const Unit target = parsed(to);
  return target && ut_are_convertible(unit, target.get()) != 0;
}

}  // namespace

std::string unitProblem(std::string_view option, const std::string &unit, UnitKind kind) {
  const std::string given = std::string{option} + " \"" + unit + "\"";
  if (!unitSystem()) return given + " cannot be checked: the UDUNITS unit database does not read";
  const Unit u = parsed(unit);
  // Indexed by the numeric value of the kind, so the order must follow the enumerators of
  // UnitKind.
  static constexpr const char *kExamples[]{"m, ft or km", "d, h, min or s", "mg/L, ug/L, mol/L or 1"};
  if (!u)
    return given + " is no unit that UDUNITS knows (such as " + kExamples[static_cast<int>(kind)] + ")";
  switch (kind) {
    case UnitKind::kLength:
      if (convertible(u.get(), "m")) return {};
      return given + " is not a length: UDUNITS reads it as " + definitionOf(u.get());
    case UnitKind::kTime:
      if (convertible(u.get(), "s")) return {};
      return given + " is not a time: UDUNITS reads it as " + definitionOf(u.get());
    case UnitKind::kConcentration:
      // One match is enough and scale does not matter: mg/L passes by way of kg/m3, ppm by way of
      // 1.
      for (const char *per : {"kg/m3", "mol/m3", "Bq/m3", "1"})
        if (convertible(u.get(), per)) return {};
      return given + " is not a concentration (a mass, amount or activity per volume, or a ratio such as "
                     "ppm): UDUNITS reads it as " + definitionOf(u.get());
  }
  return {};
}

double metresPer(const std::string &unit) {
  const Unit from = parsed(unit), metre = parsed("m");
  // A unit that does not parse or has no conversion to metres gives 0, which a caller must not
  // divide by.
  if (!from || !metre) return 0;
  cv_converter *converter = ut_get_converter(from.get(), metre.get());
  if (!converter) return 0;
  const double metres = cv_convert_double(converter, 1.0);
  cv_free(converter);
  return metres;
}

std::string spelledTimeUnit(const std::string &unit) {
  const Unit u = parsed(unit);
  if (!u) return {};
  static constexpr struct {
    const char *unit, *spelled;
  } kSpelled[]{{"day", "days"}, {"hour", "hours"}, {"minute", "minutes"}, {"second", "seconds"}};
  for (const auto &s : kSpelled) {
    const Unit named = parsed(s.unit);
    // Tests equality, not convertibility: a year converts to days too but equals none of the four,
    // so it ends in the empty string.
    if (named && ut_compare(u.get(), named.get()) == 0) return s.spelled;
  }
  return {};
}

}  // namespace kolvex::job
