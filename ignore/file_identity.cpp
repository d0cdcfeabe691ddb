// File identity from `stat` (following links) and from `fstat` of standard
// input and output; no file is opened.
#include "ignore/file_identity.h"

#include "platform/descriptor.h"

namespace zk::ignore {

platform::Result<FileIdentity, platform::IoError> FileIdentity::of_path(std::string_view path) {
  platform::Result<platform::Metadata, platform::IoError> metadata = platform::metadata_of_path(path);
  if (!metadata.ok()) return std::move(metadata).take_error();
  return of_metadata(metadata.value());
}

namespace {

// The identity of the regular file open on `descriptor`; none otherwise.
std::optional<FileIdentity> of_regular_descriptor(int descriptor) {
  platform::Result<platform::Metadata, platform::IoError> metadata = platform::metadata_of_descriptor(descriptor);
  if (!metadata.ok() || metadata.value().kind != platform::FileKind::Regular) return std::nullopt;
  return FileIdentity::of_metadata(metadata.value());
}

}  // namespace

std::optional<FileIdentity> FileIdentity::of_stdout() { return of_regular_descriptor(platform::kStdoutDescriptor); }

std::optional<FileIdentity> FileIdentity::of_stdin() { return of_regular_descriptor(platform::kStdinDescriptor); }

platform::Result<std::uint64_t, platform::IoError> volume_serial_of_path(std::string_view path) {
  platform::Result<FileIdentity, platform::IoError> identity = FileIdentity::of_path(path);
  if (!identity.ok()) return std::move(identity).take_error();
  return identity.value().volume_serial;
}

}  // namespace zk::ignore
