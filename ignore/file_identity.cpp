// File identity from `stat` (following links) and from `fstat` of standard
// output; no file is opened.
#include "ignore/file_identity.h"

#include "platform/descriptor.h"

namespace zk::ignore {

platform::Result<FileIdentity, platform::IoError> FileIdentity::of_path(std::string_view path) {
  platform::Result<platform::Metadata, platform::IoError> metadata = platform::metadata_of_path(path);
  if (!metadata.ok()) return std::move(metadata).take_error();
  return of_metadata(metadata.value());
}

std::optional<FileIdentity> FileIdentity::of_stdout() {
  platform::Result<platform::Metadata, platform::IoError> metadata =
      platform::metadata_of_descriptor(platform::kStdoutDescriptor);
  if (!metadata.ok() || metadata.value().kind != platform::FileKind::Regular) return std::nullopt;
  return of_metadata(metadata.value());
}

platform::Result<std::uint64_t, platform::IoError> volume_serial_of_path(std::string_view path) {
  platform::Result<FileIdentity, platform::IoError> identity = FileIdentity::of_path(path);
  if (!identity.ok()) return std::move(identity).take_error();
  return identity.value().volume_serial;
}

}  // namespace zk::ignore
