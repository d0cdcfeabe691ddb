// `GlobError`: why a glob could not be parsed or a glob set could not be
// built, with the display texts users see.
//
// A parse error carries the whole glob text; an error of compiling a glob
// set's regexes or automata carries the failing regex text or no text at
// all. The display is "error parsing glob '{glob}': {kind}" when a text is
// present and the kind's text alone otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::glob {

// The kinds of glob errors, in their fixed order.
enum class GlobErrorTag : std::uint8_t {
  InvalidRecursive,
  UnclosedClass,
  InvalidRange,
  UnopenedAlternates,
  UnclosedAlternates,
  NestedAlternates,
  DanglingEscape,
  Regex,
};

// One error kind with its payload: the two characters of an `InvalidRange`
// (glob characters, see pattern.h) or the message of a `Regex` error.
struct GlobErrorKind {
  GlobErrorTag tag = GlobErrorTag::InvalidRecursive;
  char32_t range_start = 0;
  char32_t range_end = 0;
  std::string message;

  static GlobErrorKind of(GlobErrorTag tag) { return GlobErrorKind{tag, 0, 0, {}}; }
  static GlobErrorKind invalid_range(char32_t start, char32_t end) {
    return GlobErrorKind{GlobErrorTag::InvalidRange, start, end, {}};
  }
  static GlobErrorKind regex(std::string message) {
    return GlobErrorKind{GlobErrorTag::Regex, 0, 0, std::move(message)};
  }

  // Appends the kind's display text ("unclosed character class; missing
  // ']'", "invalid range; 'z' > 'a'", a regex error's message, ...).
  void fmt_display(std::string& out) const;
  // The same display text as a new string.
  std::string display() const;

  friend bool operator==(const GlobErrorKind&, const GlobErrorKind&) = default;
};

// Why a glob could not be parsed or a glob set could not be built.
class GlobError {
 public:
  // An error about `glob` (none for errors of a whole set) of kind `kind`.
  GlobError(std::optional<std::string> glob, GlobErrorKind kind) : glob_(std::move(glob)), kind_(std::move(kind)) {}

  // The glob text the error is about, when there is one.
  const std::optional<std::string>& glob() const { return glob_; }
  const GlobErrorKind& kind() const { return kind_; }

  // "error parsing glob '{glob}': {kind}", or the kind's text alone when
  // there is no glob text.
  void fmt_display(std::string& out) const;
  // The same display text as a new string.
  std::string display() const;
  // "GlobError { glob: Some(\"[a\"), kind: UnclosedClass }", for tests and
  // internal messages.
  std::string debug() const;

  friend bool operator==(const GlobError&, const GlobError&) = default;

 private:
  std::optional<std::string> glob_;
  GlobErrorKind kind_;
};

}  // namespace zk::glob
