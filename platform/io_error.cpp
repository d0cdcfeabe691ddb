/*
 * Classifies errno numbers and renders errors as text. The constructor used fixes source_, and
 * os_code and both renderers branch on it, so just the matching one of os_code_, message_ and
 * carried_ has meaning. The append functions do the rendering into a caller's string, which lets a
 * carried error write its text inside the outer one; display and debug start them on an empty
 * string.
 */
#include "platform/io_error.h"

#include <cerrno>
#include <cstring>

namespace zk::platform {

std::string_view io_error_kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::Other: return "Other";
    case IoErrorKind::BrokenPipe: return "BrokenPipe";
    case IoErrorKind::Interrupted: return "Interrupted";
    case IoErrorKind::WriteZero: return "WriteZero";
    case IoErrorKind::InvalidData: return "InvalidData";
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer.
  return "Other";
}

IoErrorKind io_error_kind_of_os_code(int code) {
  switch (code) {
    case EPIPE: return IoErrorKind::BrokenPipe;
    case EINTR: return IoErrorKind::Interrupted;
    case ENOENT: return IoErrorKind::NotFound;
    // Both refusals share a kind; os_code() still tells them apart.
    case EACCES:
    case EPERM: return IoErrorKind::PermissionDenied;
    default: return IoErrorKind::Other;
  }
}

std::string os_error_text(int code) {
  // strerror_r in its GNU form returns either its own buffer or a static text.
  char buffer[256];
  // Use the returned pointer, not `buffer`, which may be left unwritten. The copy below is made
  // before `buffer` goes out of scope.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return std::string(text);
}

IoError IoError::from_os_code(int code) { return IoError(io_error_kind_of_os_code(code), code); }

// Call this right after the failure, since later library calls may change errno.
IoError IoError::last_os_error() { return from_os_code(errno); }

IoError IoError::with_message(IoErrorKind kind, std::string message) { return IoError(kind, std::move(message)); }

std::optional<int> IoError::os_code() const {
  if (source_ == Source::Os) {
    return os_code_;
  }
  return std::nullopt;
}

void IoError::append_display(std::string& out) const {
  switch (source_) {
    case Source::Os:
      out += os_error_text(os_code_);
      out += " (os error ";
      out += std::to_string(os_code_);
      out += ')';
      return;
    case Source::Message:
      out += message_;
      return;
    case Source::Carried:
      // Passes straight through, so neither the outer kind nor a wrapper shows in the display;
      // append_debug shows both.
      carried_->append_display(out);
      return;
  }
}

std::string IoError::display() const {
  std::string out;
  append_display(out);
  return out;
}

void IoError::append_debug(std::string& out) const {
  out += "IoError { kind: ";
  out += io_error_kind_name(kind_);
  switch (source_) {
    case Source::Os:
      out += ", os error ";
      out += std::to_string(os_code_);
      out += ": ";
      out += os_error_text(os_code_);
      break;
    case Source::Message:
      out += ", message: \"";
      out += message_;
      out += '"';
      break;
    case Source::Carried:
      out += ", carried: ";
      carried_->append_debug(out);
      break;
  }
  out += " }";
}

std::string IoError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::platform
