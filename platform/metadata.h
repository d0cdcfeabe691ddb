// File metadata read through the file system: the kind of a file, its size,
// the device and inode that identify it, and its times.
//
// One call reads everything at once: `statx` where the kernel offers it (it
// alone reports the birth time), `stat`, `lstat`, `fstatat` or `fstat`
// otherwise. Nothing here opens the file, so reading the metadata of a FIFO
// never blocks and an unreadable file still has metadata. Paths are byte
// strings without NUL bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/io_error.h"
#include "platform/result.h"

namespace zk::platform {

// What a directory entry is. `Other` is everything that is neither a
// regular file, a directory nor a symbolic link: FIFOs, sockets and devices.
enum class FileKind : std::uint8_t { Regular, Directory, Symlink, Other };

// A point in time as seconds and nanoseconds since the Unix epoch.
struct FileTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// The metadata of one file. `device` is the whole `st_dev`, `inode` the
// `st_ino`; together they identify the file on this machine.
struct Metadata {
  FileKind kind = FileKind::Regular;
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The permission and type bits of `st_mode`.
  std::uint32_t mode = 0;
  FileTime accessed;
  FileTime modified;
  // The birth time, when the file system keeps one and the kernel reports it.
  std::optional<FileTime> created;
};

// The metadata of `path`, following symbolic links (the target's metadata).
Result<Metadata, IoError> metadata_of_path(std::string_view path);
// The metadata of `path` itself: a symbolic link is reported as a link.
Result<Metadata, IoError> symlink_metadata_of_path(std::string_view path);
// The metadata of `name` inside the open directory `directory_descriptor`,
// following links or not.
Result<Metadata, IoError> metadata_at(int directory_descriptor, std::string_view name, bool follow_links);
// The metadata of an open descriptor.
Result<Metadata, IoError> metadata_of_descriptor(int descriptor);

}  // namespace zk::platform
