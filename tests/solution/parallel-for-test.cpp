// The parallel loops: every task once, whatever the number of workers, and a
// calling thread that keeps its own identity when a signal handler runs
// between two loops.
#include "solution/parallel-for.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <vector>

namespace kolvex {
namespace {

TEST(ParallelFor, EveryTaskRunsOnceForAnyLimit) {
  for (unsigned limit : {1u, 2u, 3u, 0u}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    limitWorkers(limit);
    std::vector<std::atomic<int>> runs(1000);
    parallelFor(runs.size(), [&](std::size_t i) { runs[i].fetch_add(1); });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "task " << i;
  }
  limitWorkers(0);
}

std::atomic<int> handled{0};
extern "C" void countSignal(int) { handled.fetch_add(1); }

// Under qemu-i386 a handler run in the calling thread after a loop took the
// last worker's thread data for the caller's own: the next loop's join then
// failed with EDEADLK (and errno, pthread_self() were another thread's).
TEST(ParallelFor, ASignalHandledBetweenLoopsLeavesTheCallerItself) {
  limitWorkers(2);
  struct sigaction action {}, previous{};
  action.sa_handler = countSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  const pthread_t self = ::pthread_self();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<int> done{0};
    EXPECT_NO_THROW(parallelFor(8, [&](std::size_t) { done.fetch_add(1); }));
    EXPECT_EQ(done.load(), 8);
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    EXPECT_EQ(handled.load(), round + 1);
    EXPECT_TRUE(::pthread_equal(::pthread_self(), self));
  }
  ::sigaction(SIGUSR1, &previous, nullptr);
  limitWorkers(0);
}

}  // namespace
}  // namespace kolvex
