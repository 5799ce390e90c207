// The texts of the non-finite count: numbers in their shortest round-trip
// form, the same in both builds.
#include "output/non-finite-values.h"

#include <charconv>

namespace kolvex {

std::string shortestText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string_view fileNameOf(std::string_view fullPath) {
  const std::size_t slash = fullPath.rfind('/');
  return slash == std::string_view::npos ? fullPath : fullPath.substr(slash + 1);
}

std::string nonFiniteMessage(const NonFiniteValues &values) {
  std::string text = "kolvex5i: " + std::to_string(values.count);
  text += values.count == 1 ? " concentration written was not a finite number"
                            : " concentrations written were not finite numbers";
  text += " (NaN or infinity); the first: " + values.first;
  return text;
}

}  // namespace kolvex
