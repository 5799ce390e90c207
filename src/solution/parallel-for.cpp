// The number of workers of the parallel loops.
#include "solution/parallel-for.h"

#include <pthread.h>
#include <sched.h>

#include <csignal>
#include <cstring>

namespace kolvex {

namespace {
// Static: set once by the command line before any work, read by every loop.
std::atomic<unsigned> workerLimit{0};
}  // namespace

unsigned workerCount() {
  unsigned n = 0;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) n = static_cast<unsigned>(CPU_COUNT(&allowed));
  if (n == 0) n = std::thread::hardware_concurrency();
  if (n == 0) n = 1;
  const unsigned limit = workerLimit.load(std::memory_order_relaxed);
  return limit != 0 && limit < n ? limit : n;
}

void limitWorkers(unsigned limit) { workerLimit.store(limit, std::memory_order_relaxed); }

static_assert(sizeof(sigset_t) <= 128, "the saved signal mask fits");

WorkerSignalBlock::WorkerSignalBlock() {
  sigset_t block, saved;
  sigemptyset(&block);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, signal);
  ::pthread_sigmask(SIG_BLOCK, &block, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

WorkerSignalBlock::~WorkerSignalBlock() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace kolvex
