// Work split over the machine's cores with deterministic results: each task
// writes only its own slots, so the outcome does not depend on which thread
// ran which task or in what order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace kolvex {

inline unsigned workerCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

// Calls task(i) for every i in [0, count), spread over the cores; runs on the
// calling thread alone when there is only one task or one core.
template <typename Task>
void parallelFor(std::size_t count, Task &&task) {
  unsigned threads = static_cast<unsigned>(std::min<std::size_t>(workerCount(), count));
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) task(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) task(i);
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread &h : helpers) h.join();
}

}  // namespace kolvex
