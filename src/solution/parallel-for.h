// Work split over the CPUs the process may use, with deterministic results:
// each task writes only its own slots, so the outcome does not depend on
// which thread ran which task, in what order, or on how many threads ran.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace kolvex {

// The CPUs the process's affinity mask allows (so that taskset, a batch
// scheduler's allocation or GNU parallel's slots are respected), at most the
// limit set by limitWorkers; at least 1.
unsigned workerCount();
// A limit on the workers (the command line's --threads N); 0 lifts it. Set
// once at start, before any work: it is the one process-wide setting of the
// parallel loops, and it changes no result.
void limitWorkers(unsigned limit);

// While alive, the calling thread blocks SIGINT, SIGTERM and SIGHUP, and the
// threads it starts inherit the block: a signal waits until the parallel
// work is joined, then reaches the main thread, which ends the run at its
// next record boundary. (A handler run while a thread is being joined has
// made the join fail under emulation.) On 32-bit x86 it also gives the
// calling thread back its own thread descriptor when the work is joined,
// which the emulator's shared descriptor table loses to the last thread
// started.
class WorkerSignalBlock {
 public:
  WorkerSignalBlock();
  ~WorkerSignalBlock();
  WorkerSignalBlock(const WorkerSignalBlock &) = delete;
  WorkerSignalBlock &operator=(const WorkerSignalBlock &) = delete;

 private:
  unsigned char saved_[128];  // the thread's signal mask before (a sigset_t)
};

// Calls task(i) for every i in [0, count), spread over the workers; runs on
// the calling thread alone when there is only one task or one worker. When
// the system refuses a further thread, the threads already started and the
// calling thread do all the work: the result is the same.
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
  const WorkerSignalBlock block;
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error &) {
      break;  // no more threads: run on those there are
    }
  }
  work();
  for (std::thread &h : helpers) h.join();
}

}  // namespace kolvex
