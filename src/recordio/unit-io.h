// What the units share below their interface: the block size, whole writes
// to a descriptor, the checks of a name before it is opened, and the
// identities of the files a run has opened.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace kolvex::unitio {

// Buffered output reaches the system in blocks of this size.
inline constexpr std::size_t kBlock = std::size_t{1} << 18;

// A full path longer than this is refused at its open (error 43).
inline constexpr std::size_t kMaxFullPath = 256;

// All of `size` bytes to fd, going on after an interrupted call; returns the
// bytes written, fewer than `size` when a write fails or writes nothing.
std::size_t writeAll(int fd, const char *data, std::size_t size);

// No file can have a name with a NUL in it (a JOBID typed or piped with one):
// the system would take the name as cut at the NUL and open another file, so
// such a name fails its open (error 30) instead.
inline bool holdsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// The regular files a run has opened, by device and inode, the deck and the
// listing included after they are closed: a job file that is one of them
// under another name (a link) would overwrite it. Other kinds of files
// (/dev/null, a terminal) are never remembered.
// Returns false when the file of `fd` is a regular file already opened.
bool rememberFileOf(int fd);
void forgetFiles();

// The run's exclusive lock, one per process: taken on the file of `fd` and
// kept on a duplicate of it until the process ends, also after the file is
// closed. kLocked: this run holds it now (or held one already); kHeld:
// another run holds the file's lock; kNone: the file cannot carry it (no
// regular file, or its file system refuses the lock: EBADF for a read-only
// descriptor on NFS, ENOLCK, EOPNOTSUPP).
enum class RunLock { kLocked, kHeld, kNone };
RunLock lockForRun(int fd);

}  // namespace kolvex::unitio
