// The selection error's constructors, displays and debug forms. Displays
// unwind wrappers in a loop; debug forms and a Partial's members recurse,
// as deep as the program nests errors, never as deep as an input chooses.
#include "ignore/error.h"

#include <utility>

#include "platform/debug_text.h"

namespace zk::ignore {

// Builds tagged errors, nests them and turns them into text. Each factory picks a kind and fills a
// few general-purpose fields, so first_, second_ and number_ hold different things from kind to
// kind, and kind_ must be checked before they are read. The wrapping methods consume the error
// they are called on and move it to the heap as the inner error of a new outer one. The text
// methods start at the outermost error and append to one string on the way in. PartialErrorList
// gathers errors in order and folds them into one optional error at the end.
IgnoreError IgnoreError::partial(std::vector<IgnoreError> errors) {
  IgnoreError error(Kind::Partial);
  error.errors_ = std::move(errors);
  return error;
}

IgnoreError IgnoreError::with_line_number(std::uint64_t line, IgnoreError inner) {
  IgnoreError error(Kind::WithLineNumber);
  error.number_ = line;
  error.inner_ = std::make_unique<IgnoreError>(std::move(inner));
  return error;
}

IgnoreError IgnoreError::loop(std::string ancestor, std::string child) {
  IgnoreError error(Kind::Loop);
  error.first_ = std::move(ancestor);
  error.second_ = std::move(child);
  return error;
}

IgnoreError IgnoreError::io(platform::IoError io_error) {
  IgnoreError error(Kind::Io);
  error.io_ = std::move(io_error);
  return error;
}

IgnoreError IgnoreError::glob(std::optional<std::string> glob, std::string err) {
  IgnoreError error(Kind::Glob);
  // An empty glob and a missing one both leave first_ empty, so this flag tells them apart.
  error.has_glob_ = glob.has_value();
  if (glob) error.first_ = std::move(*glob);
  error.second_ = std::move(err);
  return error;
}

IgnoreError IgnoreError::unrecognized_file_type(std::string name) {
  IgnoreError error(Kind::UnrecognizedFileType);
  error.second_ = std::move(name);
  return error;
}

const std::string& IgnoreError::no_text() {
  // The accessors return references, so the empty text must outlive the call; a non-static local
  // would dangle.
  static const std::string empty;
  return empty;
}

IgnoreError IgnoreError::invalid_definition() { return IgnoreError(Kind::InvalidDefinition); }

// Written out because inner_ is a unique_ptr, which cannot be copied. Inner errors and Partial
// members are copied through this constructor in turn. A field left out of the list would silently
// take its default in copies.
IgnoreError::IgnoreError(const IgnoreError& other)
    : kind_(other.kind_),
      has_glob_(other.has_glob_),
      number_(other.number_),
      first_(other.first_),
      second_(other.second_),
      io_(other.io_),
      inner_(other.inner_ ? std::make_unique<IgnoreError>(*other.inner_) : nullptr),
      errors_(other.errors_) {}

IgnoreError& IgnoreError::operator=(const IgnoreError& other) {
  // The copy is complete before the old contents go, so a throw while copying leaves this error
  // unchanged, and assigning from its own inner error works. The temporary selects the move
  // assignment, so this does not call itself.
  if (this != &other) *this = IgnoreError(other);
  return *this;
}

IgnoreError::~IgnoreError() = default;

IgnoreError IgnoreError::with_path(std::string_view path) && {
  IgnoreError error(Kind::WithPath);
  // The path is copied before *this is moved, so it may view text held by this error.
  error.first_ = std::string(path);
  error.inner_ = std::make_unique<IgnoreError>(std::move(*this));
  return error;
}

IgnoreError IgnoreError::with_depth(std::uint64_t depth) && {
  IgnoreError error(Kind::WithDepth);
  error.number_ = depth;
  // A moved-from wrapper keeps its kind_ but has a null inner_, so it must not be displayed
  // afterwards.
  error.inner_ = std::make_unique<IgnoreError>(std::move(*this));
  return error;
}

IgnoreError IgnoreError::at_line(std::string_view path, std::uint64_t line) && {
  IgnoreError numbered = with_line_number(line, std::move(*this));
  if (path.empty()) return numbered;
  // A named variable needs std::move to call a && method. at_line("f", 7) gives WithPath f around
  // WithLineNumber 7 around the original error.
  return std::move(numbered).with_path(path);
}

std::optional<std::string_view> IgnoreError::glob_text() const {
  if (kind_ != Kind::Glob || !has_glob_) return std::nullopt;
  return std::string_view(first_);
}

bool IgnoreError::is_io() const {
  const IgnoreError* error = this;
  for (;;) {
    switch (error->kind_) {
      case Kind::Io: return true;
      case Kind::WithLineNumber:
      case Kind::WithPath:
      case Kind::WithDepth: error = error->inner_.get(); break;
      case Kind::Partial:
        // An empty Partial answers false here, which also keeps front() valid below. Two or more
        // members answer false even when each is an I/O error.
        if (error->errors_.size() != 1) return false;
        error = &error->errors_.front();
        break;
      default: return false;
    }
  }
}

std::string IgnoreError::display() const {
  std::string out;
  append_display(out);
  return out;
}

void IgnoreError::append_display(std::string& out) const {
  // Wrappers are walked in a loop; only a Partial's members recurse, as
  // deep as the program nests lists, never as deep as an input chooses.
  const IgnoreError* error = this;
  for (;;) {
    switch (error->kind_) {
      case Kind::WithDepth: error = error->inner_.get(); continue;
      case Kind::WithLineNumber:
        out += "line ";
        out += std::to_string(error->number_);
        out += ": ";
        error = error->inner_.get();
        continue;
      case Kind::WithPath:
        // Paths are byte strings and are shown as they are, like the
        // printers show them.
        out += error->first_;
        out += ": ";
        error = error->inner_.get();
        continue;
      case Kind::Partial:
        // A prefix from an outer wrapper is written once: path p around members a and b gives "p:
        // a", a newline, then "b".
        for (std::size_t i = 0; i < error->errors_.size(); ++i) {
          if (i > 0) out += '\n';
          error->errors_[i].append_display(out);
        }
        return;
      case Kind::Loop:
        out += "File system loop found: ";
        out += error->second_;
        out += " points to an ancestor ";
        out += error->first_;
        return;
      case Kind::Io: error->io_->append_display(out); return;
      case Kind::Glob:
        if (error->has_glob_) {
          out += "error parsing glob '";
          out += error->first_;
          out += "': ";
        }
        out += error->second_;
        return;
      case Kind::UnrecognizedFileType:
        out += "unrecognized file type: ";
        out += error->second_;
        return;
      case Kind::InvalidDefinition: out += "invalid definition (format is type:glob, e.g., html:*.html)"; return;
    }
  }
}

std::string_view IgnoreError::description() const {
  switch (kind_) {
    case Kind::Partial: return "partial error";
    case Kind::Loop: return "file system loop found";
    // This view points into the error itself, unlike the literals around it, so it must not
    // outlive the error.
    case Kind::Glob: return second_;
    case Kind::UnrecognizedFileType: return "unrecognized file type";
    case Kind::InvalidDefinition: return "invalid definition";
    default: return "file selection error";
  }
}

std::string IgnoreError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

// Wrappers recurse here because each must write its closing brace after the inner error's text,
// which the display has no need of.
void IgnoreError::append_debug(std::string& out) const {
  switch (kind_) {
    case Kind::Partial:
      out += "Partial([";
      for (std::size_t i = 0; i < errors_.size(); ++i) {
        if (i > 0) out += ", ";
        errors_[i].append_debug(out);
      }
      out += "])";
      return;
    case Kind::WithLineNumber:
      out += "WithLineNumber { line: " + std::to_string(number_) + ", err: ";
      inner_->append_debug(out);
      out += " }";
      return;
    case Kind::WithPath:
      out += "WithPath { path: ";
      platform::append_debug_quoted(first_, out);
      out += ", err: ";
      inner_->append_debug(out);
      out += " }";
      return;
    case Kind::WithDepth:
      out += "WithDepth { depth: " + std::to_string(number_) + ", err: ";
      inner_->append_debug(out);
      out += " }";
      return;
    case Kind::Loop:
      out += "Loop { ancestor: ";
      platform::append_debug_quoted(first_, out);
      out += ", child: ";
      platform::append_debug_quoted(second_, out);
      out += " }";
      return;
    case Kind::Io:
      out += "Io(";
      io_->append_debug(out);
      out += ")";
      return;
    case Kind::Glob:
      out += "Glob { glob: ";
      if (has_glob_) {
        out += "Some(";
        platform::append_debug_quoted(first_, out);
        out += ")";
      } else {
        out += "None";
      }
      out += ", err: ";
      platform::append_debug_quoted(second_, out);
      out += " }";
      return;
    case Kind::UnrecognizedFileType:
      out += "UnrecognizedFileType(";
      platform::append_debug_quoted(second_, out);
      out += ")";
      return;
    case Kind::InvalidDefinition: out += "InvalidDefinition"; return;
  }
}

void PartialErrorList::push_if_some(std::optional<IgnoreError> error) {
  if (error) errors_.push_back(std::move(*error));
}

void PartialErrorList::push_unless_io(std::optional<IgnoreError> error) {
  if (error && !error->is_io()) errors_.push_back(std::move(*error));
}

std::optional<IgnoreError> PartialErrorList::into_error() && {
  if (errors_.empty()) return std::nullopt;
  // A lone error is passed on without a Partial around it. The list still holds the moved-from
  // element, so it is not to be used again.
  if (errors_.size() == 1) return std::move(errors_.front());
  return IgnoreError::partial(std::move(errors_));
}

}  // namespace zk::ignore
