// Metadata through `statx` (for the birth time), falling back to `fstatat`
// and `fstat` where the kernel lacks it.
#include "platform/metadata.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zk::platform {
namespace {

FileKind kind_of_mode(unsigned mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::Symlink;
  return FileKind::Other;
}

Metadata from_stat(const struct stat& status) {
  Metadata metadata;
  metadata.kind = kind_of_mode(status.st_mode);
  metadata.size = static_cast<std::uint64_t>(status.st_size);
  metadata.device = static_cast<std::uint64_t>(status.st_dev);
  metadata.inode = static_cast<std::uint64_t>(status.st_ino);
  metadata.mode = static_cast<std::uint32_t>(status.st_mode);
  metadata.accessed = {static_cast<std::int64_t>(status.st_atim.tv_sec),
                       static_cast<std::uint32_t>(status.st_atim.tv_nsec)};
  metadata.modified = {static_cast<std::int64_t>(status.st_mtim.tv_sec),
                       static_cast<std::uint32_t>(status.st_mtim.tv_nsec)};
  return metadata;
}

FileTime from_statx_time(const struct statx_timestamp& time) {
  return {static_cast<std::int64_t>(time.tv_sec), time.tv_nsec};
}

Result<Metadata, IoError> invalid_name() {
  return make_err(IoError::with_message(IoErrorKind::InvalidData, "file name contained an unexpected NUL byte"));
}

// Set once a statx call answered ENOSYS (a kernel or sandbox without it), so
// later calls go straight to fstatat. A benign race: every thread that sees
// the old value makes one more statx attempt.
bool statx_missing = false;

// fstatat of `name` relative to `directory` (AT_FDCWD for the current
// directory), through statx for the birth time when the kernel has it.
Result<Metadata, IoError> stat_at(int directory, std::string_view name, bool follow_links) {
  const std::string terminated(name);
  if (terminated.find('\0') != std::string::npos) return invalid_name();
  const int flags = follow_links ? 0 : AT_SYMLINK_NOFOLLOW;
  if (!__atomic_load_n(&statx_missing, __ATOMIC_RELAXED)) {
    struct statx extended;
    if (::statx(directory, terminated.c_str(), flags | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME,
                &extended) == 0) {
      Metadata metadata;
      metadata.kind = kind_of_mode(extended.stx_mode);
      metadata.size = extended.stx_size;
      metadata.device = static_cast<std::uint64_t>(makedev(extended.stx_dev_major, extended.stx_dev_minor));
      metadata.inode = extended.stx_ino;
      metadata.mode = extended.stx_mode;
      metadata.accessed = from_statx_time(extended.stx_atime);
      metadata.modified = from_statx_time(extended.stx_mtime);
      if ((extended.stx_mask & STATX_BTIME) != 0) metadata.created = from_statx_time(extended.stx_btime);
      return metadata;
    }
    if (errno != ENOSYS) return make_err(IoError::last_os_error());
    __atomic_store_n(&statx_missing, true, __ATOMIC_RELAXED);
  }
  struct stat status;
  if (::fstatat(directory, terminated.c_str(), &status, flags) != 0) return make_err(IoError::last_os_error());
  return from_stat(status);
}

}  // namespace

Result<Metadata, IoError> metadata_of_path(std::string_view path) { return stat_at(AT_FDCWD, path, true); }

Result<Metadata, IoError> symlink_metadata_of_path(std::string_view path) { return stat_at(AT_FDCWD, path, false); }

Result<Metadata, IoError> metadata_at(int directory_descriptor, std::string_view name, bool follow_links) {
  return stat_at(directory_descriptor, name, follow_links);
}

Result<Metadata, IoError> metadata_of_descriptor(int descriptor) {
  struct stat status;
  if (::fstat(descriptor, &status) != 0) return make_err(IoError::last_os_error());
  return from_stat(status);
}

}  // namespace zk::platform
