// Directory listings and the current directory.
//
// A `DirectoryListing` reads one directory with `readdir`, one record or one
// error at a time, and never yields "." or "..". Each record carries the
// entry's full path (the directory's path, a "/" unless it already ends in
// one, and the name), its inode number and its kind from `d_type`; only when
// the file system leaves `d_type` unknown is the kind read with `fstatat` on
// the open directory, without following links. No entry is ever opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/metadata.h"
#include "platform/result.h"

namespace zk::platform {

// One entry of a directory listing.
struct DirectoryRecord {
  // The directory's path joined with the entry's name.
  std::string path;
  // The length of the name at the end of `path`.
  std::size_t name_length = 0;
  // The entry's own kind: a symbolic link is a link, whatever it points to.
  FileKind kind = FileKind::Regular;
  // The inode number the listing reports (`d_ino`).
  std::uint64_t inode = 0;

  std::string_view name() const { return std::string_view(path).substr(path.size() - name_length); }
};

// An open directory, read front to back. Owned: closed when destroyed.
class DirectoryListing {
 public:
  // Opens the directory `path` for listing. Fails when it is missing, is no
  // directory or cannot be read.
  static Result<DirectoryListing, IoError> open(std::string_view path);

  DirectoryListing(DirectoryListing&& other) noexcept;
  DirectoryListing& operator=(DirectoryListing&& other) noexcept;
  DirectoryListing(const DirectoryListing&) = delete;
  DirectoryListing& operator=(const DirectoryListing&) = delete;
  ~DirectoryListing();

  // The next record or the error of reading it; none at the end. A record
  // whose unknown kind cannot be read is one error and the listing goes on;
  // after a failed `readdir` it ends, so a directory that keeps failing
  // cannot make a caller loop.
  std::optional<Result<DirectoryRecord, IoError>> next();
  // The descriptor of the open directory, for `metadata_at`.
  int descriptor() const;

 private:
  DirectoryListing(void* stream, std::string directory_path);
  void close();

  void* stream_;  // the DIR*, null once closed or moved from
  std::string directory_path_;
  bool ended_ = false;
};

// The process's current directory, as an absolute path of bytes.
Result<std::string, IoError> current_directory();

}  // namespace zk::platform
