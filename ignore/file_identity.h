// Which file a path names: the device and inode numbers, read with `stat`.
//
// The walks ask this for every entry when output goes to a file (is this the
// file we write to?) and for ancestors in the link-loop check; the search
// asks it of standard input and of the paths it was given, so that it never
// reads back what it appends. The identity
// comes from metadata alone, following links; the file is never opened, so a
// FIFO cannot block the walk and an unreadable file still has an identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/io_error.h"
#include "platform/metadata.h"
#include "platform/result.h"

namespace zk::ignore {

// The identity of a file: its device (`st_dev`, all 64 bits) and inode.
struct FileIdentity {
  std::uint64_t volume_serial = 0;
  std::uint64_t file_index = 0;

  // The identity of what `path` names, following symbolic links; the error of
  // `stat` when it cannot be read.
  static platform::Result<FileIdentity, platform::IoError> of_path(std::string_view path);
  // The identity of standard output when it is a regular file; none for a
  // terminal, a pipe, a device or a descriptor that cannot be examined.
  static std::optional<FileIdentity> of_stdout();
  // The identity of standard input when it is a regular file; none
  // otherwise, as for standard output.
  static std::optional<FileIdentity> of_stdin();
  // The identity in metadata already read.
  static FileIdentity of_metadata(const platform::Metadata& metadata) {
    return {metadata.device, metadata.inode};
  }

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The device number of what `path` names, following links: the volume that
// the one-file-system rule compares.
platform::Result<std::uint64_t, platform::IoError> volume_serial_of_path(std::string_view path);

}  // namespace zk::ignore
