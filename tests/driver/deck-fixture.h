// A complete deck with named fields, for tests that change one value at a
// time and run the program on it.
#pragma once

#include <map>
#include <string>

namespace kolvex::test {

struct Deck {
  std::string TITLE = "Fixture deck";
  std::map<std::string, std::string> value{
      {"V", "0.1"},      {"ALPHAL", "10.0"}, {"ALPHATH", "1.0"}, {"ALPHATV", "0.1"},
      {"DE", "0.0"},     {"THICK", "30.0"},  {"LAMBDA", "0.0"},  {"R", "1.0"},
      {"NGAUSS", "20"},  {"NTERMS", "50"},   {"W", "20.0"},      {"Z1", "0.0"},
      {"Z2", "5.0"},     {"CO", "100.0"},    {"GAMMA", "0.0"},
  };
  // NOBS, points, window: a point the plume reaches by the curve times (one
  // at x 50 would see only zeros, a run the program warns about).
  std::string observations = "1\n5.0 0.0 2.5\n0.0 10.0 5.0\n";
  std::string distributions = "1\n500.0\n0.0 10.0 10.0\n-10.0 10.0 10.0\n0.0 5.0 5.0\n";

  std::string text() const {
    std::string deck = TITLE + "\n";
    for (const char *name : {"V", "ALPHAL", "ALPHATH", "ALPHATV", "DE", "THICK", "LAMBDA", "R",
                             "NGAUSS", "NTERMS", "W", "Z1", "Z2", "CO", "GAMMA"})
      deck += value.at(name) + "   " + name + "\n";
    return deck + observations + distributions;
  }
};

}  // namespace kolvex::test
