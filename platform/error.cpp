#include "platform/error.h"

#include <utility>

namespace zk::platform {

Error::Error(std::string message) : message_(std::move(message)) {}

Error::Error(std::string message, Error cause)
    : message_(std::move(message)), cause_(std::make_shared<Error>(std::move(cause))) {}

Error Error::from_io(IoError io) {
  Error error(io.display());
  error.io_ = std::move(io);
  return error;
}

// Walks the links in order. A link made from an I/O error has no cause of
// its own; when that I/O error carries an Error, the walk goes on in that
// chain, so the search stays one loop however the two kinds nest.
const IoError* Error::find_io_error(IoErrorKind kind) const {
  const Error* link = this;
  while (link != nullptr) {
    if (!link->io_) {
      link = link->cause();
      continue;
    }
    if (link->io_->kind() == kind) return &*link->io_;
    link = link->io_->carried_as<Error>();
  }
  return nullptr;
}

// Unlinks the chain from the front so that dropping a long chain does not
// recurse once per link: each cause is destroyed only after its own cause
// has been moved out, when this error held the last reference to it.
Error::~Error() {
  std::shared_ptr<Error> next = std::move(cause_);
  while (next != nullptr && next.use_count() == 1) {
    std::shared_ptr<Error> after = std::move(next->cause_);
    next = std::move(after);
  }
}

Error Error::context(std::string context) && { return Error(std::move(context), std::move(*this)); }

Error Error::context(std::string context) const& { return Error(std::move(context), *this); }

void Error::append_display(std::string& out) const {
  for (const Error* link = this; link != nullptr; link = link->cause()) {
    if (link != this) out += ": ";
    out += link->message_;
  }
}

std::string Error::display() const {
  std::string out;
  append_display(out);
  return out;
}

namespace {
void append_quoted(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
}
}  // namespace

void Error::append_debug(std::string& out) const {
  std::size_t depth = 0;
  for (const Error* link = this; link != nullptr; link = link->cause()) {
    if (link != this) out += ", cause: ";
    out += "Error { message: ";
    append_quoted(link->message_, out);
    ++depth;
  }
  for (std::size_t i = 0; i < depth; ++i) out += " }";
}

std::string Error::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::platform
