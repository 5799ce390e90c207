// What the solution's tests share: the run's floating-point mode around each
// test, and a deck's values turned into the solution's parameters by the run
// driver's own derivation.
#pragma once

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdint>

#include "driver/run-input.h"
#include "solution/solution-parameters.h"

namespace kolvex::test {

// A test in the run's flush-to-zero and denormals-are-zero mode; the mode
// before it is restored after it.
class RunFloatingPointMode : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | 0x8040u);
  }
  void TearDown() override { _mm_setcsr(saved_); }

 private:
  unsigned saved_ = 0;
};

// The deck's values the solution depends on, in deck order.
struct SolutionDeck {
  double V, ALPHAL, ALPHATH, ALPHATV, DE, R, LAMBDA, GAMMA, W, Z1, Z2;
  std::int32_t NGAUSS = 104;
};

// The run driver's derivation, and the domain as the run hands it on.
inline SolutionParameters derive(const SolutionDeck &d, const Domain &domain = Domain{}) {
  RunInput in;
  in.V = d.V;
  in.ALPHAL = d.ALPHAL;
  in.ALPHATH = d.ALPHATH;
  in.ALPHATV = d.ALPHATV;
  in.DE = d.DE;
  in.R = d.R;
  in.LAMBDA = d.LAMBDA;
  in.GAMMA = d.GAMMA;
  in.W = d.W;
  in.Z1 = d.Z1;
  in.Z2 = d.Z2;
  in.NGAUSS = d.NGAUSS;
  SolutionParameters p = deriveSolutionParameters(in);
  p.domain = domain;
  return p;
}

}  // namespace kolvex::test
