// The number of workers of the parallel loops.
#include "solution/parallel-for.h"

#include <pthread.h>
#include <sched.h>

#if defined(__i386__)
#include <asm/ldt.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

#if defined(__i386__)
namespace {
// On 32-bit x86 a thread finds its own data through the descriptor that %gs
// selects. The kernel keeps that descriptor per thread; qemu-i386 keeps one
// table for the whole process, so each new thread overwrites it with its own
// base, and the next time the calling thread reloads %gs (on return from a
// signal handler) it takes the last started thread's data for its own: a
// later join then "joins itself" and fails with EDEADLK. Writing the calling
// thread's own base back into its descriptor after the join undoes that; for
// the kernel it changes nothing.
void reclaimThreadDescriptor() {
  unsigned short selector = 0;
  unsigned long base = 0;
  asm volatile("movw %%gs, %0" : "=r"(selector));
  asm volatile("movl %%gs:0, %0" : "=r"(base));  // the thread's own address
  if ((selector & 4) != 0 || selector == 0) return;  // not a descriptor of the table
  user_desc desc{};
  desc.entry_number = selector >> 3;
  desc.base_addr = static_cast<unsigned>(base);
  desc.limit = 0xfffff;
  desc.seg_32bit = 1;
  desc.limit_in_pages = 1;
  desc.useable = 1;
  ::syscall(SYS_set_thread_area, &desc);
}
}  // namespace
#endif

WorkerSignalBlock::~WorkerSignalBlock() {
#if defined(__i386__)
  reclaimThreadDescriptor();
#endif
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace kolvex
