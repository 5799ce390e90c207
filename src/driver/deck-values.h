// The deck's single values, each once: its name, the read that takes it, the
// RunInput member that holds it, the kind of its unit, its sign, and whether
// a calibration may fit it and a study may vary it. The companions take
// their lists of names, their columns and attributes, and the listing's
// echo from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/run-input.h"

namespace kolvex {

// The kind of unit a value is in, in the deck's own length L, time T and
// concentration M/L3: the deck holds numbers only.
enum class DeckUnit {
  kNone,           // R, and the counts
  kLength,         // L: ALPHAL, THICK, W, Z1, XMIN, ...
  kTime,           // T: tMIN, tMAX, DELt
  kVelocity,       // L/T: V
  kDiffusion,      // L2/T: DE
  kRate,           // 1/T: LAMBDA, GAMMA
  kConcentration,  // M/L3: CO
};

// The values a value may take where it shapes the solution: a fit keeps a
// positive one positive through its logarithm and needs bounds for one that
// may be 0; one of any sign is fitted as it is.
enum class DeckSign { kPositive, kZeroOrMore, kAny };

struct DeckValue {
  std::string_view name;         // as the deck, the listing and the options name it: "V"
  std::string_view read;         // the deck read that takes it: "V", "tMIN, tMAX and DELt"
  double RunInput::*real;        // its member, or
  std::int32_t RunInput::*count; // for NGAUSS, NTERMS, NOBS and NTIMES
  std::size_t listingLine;       // of the listing's echo (1P,E12.3 or I4); 0: not echoed
  DeckUnit unit;
  DeckSign sign;
  bool listedOnly;  // read and listed, never used: NTERMS
  bool listCount;   // the length of a list (NOBS, NTIMES): the lists are no single values
  bool fitted;      // kolvex5i-fit may estimate it (--fit NAME)
  bool varied;      // kolvex5i-uncertainty may vary it
};

// In deck order. The listing echoes V to GAMMA (lines 20 to 47); the curve
// window and the grid ranges are read three to a line after the lists.
inline constexpr DeckValue kDeckValues[]{
    // name      read                   real               count                lst unit                      sign                 only   list   fit    vary
    {"V",       "V",                   &RunInput::V,       nullptr,             20, DeckUnit::kVelocity,      DeckSign::kPositive,   false, false, true,  true},
    {"ALPHAL",  "ALPHAL",              &RunInput::ALPHAL,  nullptr,             21, DeckUnit::kLength,        DeckSign::kPositive,   false, false, true,  true},
    {"ALPHATH", "ALPHATH",             &RunInput::ALPHATH, nullptr,             22, DeckUnit::kLength,        DeckSign::kPositive,   false, false, true,  true},
    {"ALPHATV", "ALPHATV",             &RunInput::ALPHATV, nullptr,             23, DeckUnit::kLength,        DeckSign::kPositive,   false, false, true,  true},
    {"DE",      "DE",                  &RunInput::DE,      nullptr,             24, DeckUnit::kDiffusion,     DeckSign::kZeroOrMore, false, false, true,  true},
    {"THICK",   "THICK",               &RunInput::THICK,   nullptr,             25, DeckUnit::kLength,        DeckSign::kPositive,   false, false, false, true},
    {"LAMBDA",  "LAMBDA",              &RunInput::LAMBDA,  nullptr,             29, DeckUnit::kRate,          DeckSign::kZeroOrMore, false, false, true,  true},
    {"R",       "R",                   &RunInput::R,       nullptr,             30, DeckUnit::kNone,          DeckSign::kPositive,   false, false, true,  true},
    {"NGAUSS",  "NGAUSS",              nullptr,            &RunInput::NGAUSS,   34, DeckUnit::kNone,          DeckSign::kPositive,   false, false, false, false},
    {"NTERMS",  "NTERMS",              nullptr,            &RunInput::NTERMS,   35, DeckUnit::kNone,          DeckSign::kAny,        true,  false, false, false},
    {"W",       "W",                   &RunInput::W,       nullptr,             39, DeckUnit::kLength,        DeckSign::kPositive,   false, false, true,  true},
    {"Z1",      "Z1",                  &RunInput::Z1,      nullptr,             40, DeckUnit::kLength,        DeckSign::kAny,        false, false, true,  true},
    {"Z2",      "Z2",                  &RunInput::Z2,      nullptr,             41, DeckUnit::kLength,        DeckSign::kAny,        false, false, true,  true},
    {"CO",      "CO",                  &RunInput::CO,      nullptr,             46, DeckUnit::kConcentration, DeckSign::kPositive,   false, false, true,  true},
    {"GAMMA",   "GAMMA",               &RunInput::GAMMA,   nullptr,             47, DeckUnit::kRate,          DeckSign::kZeroOrMore, false, false, true,  true},
    {"NOBS",    "NOBS",                nullptr,            &RunInput::NOBS,      0, DeckUnit::kNone,          DeckSign::kZeroOrMore, false, true,  false, false},
    {"tMIN",    "tMIN, tMAX and DELt", &RunInput::tMIN,    nullptr,              0, DeckUnit::kTime,          DeckSign::kZeroOrMore, false, false, false, false},
    {"tMAX",    "tMIN, tMAX and DELt", &RunInput::tMAX,    nullptr,              0, DeckUnit::kTime,          DeckSign::kZeroOrMore, false, false, false, false},
    {"DELt",    "tMIN, tMAX and DELt", &RunInput::DELt,    nullptr,              0, DeckUnit::kTime,          DeckSign::kPositive,   false, false, false, false},
    {"NTIMES",  "NTIMES",              nullptr,            &RunInput::NTIMES,    0, DeckUnit::kNone,          DeckSign::kZeroOrMore, false, true,  false, false},
    {"XMIN",    "XMIN, XMAX and DX",   &RunInput::XMIN,    nullptr,              0, DeckUnit::kLength,        DeckSign::kZeroOrMore, false, false, false, false},
    {"XMAX",    "XMIN, XMAX and DX",   &RunInput::XMAX,    nullptr,              0, DeckUnit::kLength,        DeckSign::kZeroOrMore, false, false, false, false},
    {"DX",      "XMIN, XMAX and DX",   &RunInput::DX,      nullptr,              0, DeckUnit::kLength,        DeckSign::kPositive,   false, false, false, false},
    {"YMIN",    "YMIN, YMAX and DY",   &RunInput::YMIN,    nullptr,              0, DeckUnit::kLength,        DeckSign::kAny,        false, false, false, false},
    {"YMAX",    "YMIN, YMAX and DY",   &RunInput::YMAX,    nullptr,              0, DeckUnit::kLength,        DeckSign::kAny,        false, false, false, false},
    {"DY",      "YMIN, YMAX and DY",   &RunInput::DY,      nullptr,              0, DeckUnit::kLength,        DeckSign::kPositive,   false, false, false, false},
    {"ZMIN",    "ZMIN, ZMAX and DZ",   &RunInput::ZMIN,    nullptr,              0, DeckUnit::kLength,        DeckSign::kAny,        false, false, false, false},
    {"ZMAX",    "ZMIN, ZMAX and DZ",   &RunInput::ZMAX,    nullptr,              0, DeckUnit::kLength,        DeckSign::kAny,        false, false, false, false},
    {"DZ",      "ZMIN, ZMAX and DZ",   &RunInput::DZ,      nullptr,              0, DeckUnit::kLength,        DeckSign::kPositive,   false, false, false, false},
};

// The entry called `name` (exactly, upper case as the deck has it), or
// nullptr: findDeckValue("LAMBDA")->sign is kZeroOrMore; findDeckValue("v")
// is nullptr.
constexpr const DeckValue *findDeckValue(std::string_view name) {
  for (const DeckValue &value : kDeckValues)
    if (value.name == name) return &value;
  return nullptr;
}

// The names of the entries for which `flag` is true, in deck order, joined
// by ", ": deckValueNames(&DeckValue::fitted) is "V, ALPHAL, ALPHATH,
// ALPHATV, DE, LAMBDA, R, W, Z1, Z2, CO, GAMMA".
std::string deckValueNames(bool DeckValue::*flag);

// The real value called `name` in `deck`: V, ALPHAL, ..., DZ; nothing for a
// count (NGAUSS, ...) or a name that is no deck value.
std::optional<double RunInput::*> realDeckValue(std::string_view name);

}  // namespace kolvex
