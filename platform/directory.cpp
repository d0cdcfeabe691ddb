// Directory listings over `readdir`, kinds from `d_type` or `fstatat`, and
// the current directory through a growing `getcwd` buffer.
#include "platform/directory.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zk::platform {
namespace {

DIR* as_dir(void* stream) { return static_cast<DIR*>(stream); }

// None means that the file system did not give the type, which is different from Other: it makes
// next() ask for the metadata.
std::optional<FileKind> kind_of_d_type(unsigned char type) {
  switch (type) {
    case DT_REG: return FileKind::Regular;
    case DT_DIR: return FileKind::Directory;
    case DT_LNK: return FileKind::Symlink;
    case DT_UNKNOWN: return std::nullopt;
    default: return FileKind::Other;
  }
}

}  // namespace

Result<DirectoryListing, IoError> DirectoryListing::open(std::string_view path) {
  const std::string terminated(path);
  // The system call takes a C string and would stop at the first NUL, so "a\0b" would open "a"
  // instead of failing.
  if (terminated.find('\0') != std::string::npos) {
    return make_err(IoError::with_message(IoErrorKind::InvalidData, "file name contained an unexpected NUL byte"));
  }
  int fd;
  do {
    fd = ::open(terminated.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return make_err(IoError::last_os_error());
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    // The error is captured before the close, which may overwrite errno. The descriptor is still
    // owned here, because only a successful fdopendir hands it to the stream.
    const IoError error = IoError::last_os_error();
    ::close(fd);
    return make_err(error);
  }
  return DirectoryListing(stream, terminated);
}

DirectoryListing::DirectoryListing(void* stream, std::string directory_path)
    : stream_(stream), directory_path_(std::move(directory_path)) {}

// Clearing the source's stream keeps two destructors from closing the same one. The moved-from
// listing then yields no records and reports descriptor -1.
DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      directory_path_(std::move(other.directory_path_)),
      ended_(other.ended_) {}

DirectoryListing& DirectoryListing::operator=(DirectoryListing&& other) noexcept {
  // Without this guard, a self-assignment would close the stream that it is meant to keep.
  if (this != &other) {
    close();
    stream_ = std::exchange(other.stream_, nullptr);
    directory_path_ = std::move(other.directory_path_);
    ended_ = other.ended_;
  }
  return *this;
}

DirectoryListing::~DirectoryListing() { close(); }

void DirectoryListing::close() {
  if (stream_ != nullptr) ::closedir(as_dir(stream_));
  stream_ = nullptr;
}

int DirectoryListing::descriptor() const { return stream_ == nullptr ? -1 : ::dirfd(as_dir(stream_)); }

std::optional<Result<DirectoryRecord, IoError>> DirectoryListing::next() {
  if (stream_ == nullptr || ended_) return std::nullopt;
  for (;;) {
    // A null result from readdir means either the end or a failure, and errno is left alone at the
    // end. It is cleared before each call so that an older error is not taken for a failed read.
    errno = 0;
    const struct dirent* entry = ::readdir(as_dir(stream_));
    if (entry == nullptr) {
      ended_ = true;
      if (errno == 0) return std::nullopt;
      return Result<DirectoryRecord, IoError>(make_err(IoError::last_os_error()));
    }
    // The name lies in storage that the next readdir may overwrite, so it is copied into the
    // record's path before this call returns.
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    DirectoryRecord record;
    record.path.reserve(directory_path_.size() + 1 + name.size());
    record.path = directory_path_;
    // "/a" and "b" give "/a/b", while "/" and "b" give "/b" without a doubled slash.
    if (!record.path.empty() && record.path.back() != '/') record.path += '/';
    record.path += name;
    record.name_length = name.size();
    record.inode = static_cast<std::uint64_t>(entry->d_ino);
    std::optional<FileKind> kind = kind_of_d_type(entry->d_type);
    if (!kind) {
      // The lookup is relative to the open directory, so it does not resolve the directory's path
      // again. A failure leaves ended_ unset, and the next call carries on with the following
      // entry.
      Result<Metadata, IoError> metadata = metadata_at(descriptor(), name, false);
      if (!metadata.ok()) return Result<DirectoryRecord, IoError>(std::move(metadata).take_error());
      kind = metadata.value().kind;
    }
    record.kind = *kind;
    return Result<DirectoryRecord, IoError>(std::move(record));
  }
}

Result<std::string, IoError> current_directory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // ERANGE means that the path and its closing NUL did not fit, so the buffer grows from 4096 to
    // 8192 and so on. Any other error is final.
    if (errno != ERANGE) return make_err(IoError::last_os_error());
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace zk::platform
