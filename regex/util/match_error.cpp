/*
 * Builds search failures and turns them into text. Each factory takes a record with default
 * fields, fills in those its kind uses and hands ownership to a MatchError. The display and debug
 * texts then switch on the record's type and read just the matching fields, so a new kind needs a
 * factory and a case in both switches.
 */
#include "regex/util/match_error.h"

#include "regex/util/escape.h"

namespace zk::regex::util {

namespace {

// Every constructor is on the failure path only.
[[gnu::cold]] MatchErrorKind make_kind(MatchErrorKind::Type type) {
  // Fields that the kind does not use keep their defaults. Equality compares all fields, so a
  // leftover value there would make two equal failures differ.
  MatchErrorKind kind;
  kind.type = type;
  return kind;
}

}  // namespace

std::string MatchErrorKind::debug() const {
  switch (type) {
    case Type::Quit: return "Quit { byte: " + debug_escaped_byte(byte) + ", offset: " + std::to_string(offset) + " }";
    case Type::GaveUp: return "GaveUp { offset: " + std::to_string(offset) + " }";
    case Type::HaystackTooLong: return "HaystackTooLong { len: " + std::to_string(len) + " }";
    case Type::UnsupportedAnchored: return "UnsupportedAnchored { mode: " + mode.debug() + " }";
  }
  // Reached only if type holds a value that is not an enumerator.
  return "?";
}

[[gnu::cold]] MatchError MatchError::quit(std::uint8_t byte, std::size_t offset) {
  auto kind = std::make_unique<MatchErrorKind>(make_kind(MatchErrorKind::Type::Quit));
  kind->byte = byte;
  kind->offset = offset;
  return MatchError(std::move(kind));
}

[[gnu::cold]] MatchError MatchError::gave_up(std::size_t offset) {
  auto kind = std::make_unique<MatchErrorKind>(make_kind(MatchErrorKind::Type::GaveUp));
  kind->offset = offset;
  return MatchError(std::move(kind));
}

[[gnu::cold]] MatchError MatchError::haystack_too_long(std::size_t len) {
  auto kind = std::make_unique<MatchErrorKind>(make_kind(MatchErrorKind::Type::HaystackTooLong));
  kind->len = len;
  return MatchError(std::move(kind));
}

// Keeps the whole mode, since the display text differs for each anchoring and names the pattern
// when there is one.
[[gnu::cold]] MatchError MatchError::unsupported_anchored(AnchoredMode mode) {
  auto kind = std::make_unique<MatchErrorKind>(make_kind(MatchErrorKind::Type::UnsupportedAnchored));
  kind->mode = mode;
  return MatchError(std::move(kind));
}

// Appends to out and leaves what it already holds, so a caller can put its own text in front. The
// error must still own its record, which it no longer does after being moved from.
void MatchError::fmt_display(std::string& out) const {
  switch (kind_->type) {
    case MatchErrorKind::Type::Quit:
      out += "quit search after observing byte ";
      append_escaped_byte(out, kind_->byte);
      out += " at offset " + std::to_string(kind_->offset);
      return;
    case MatchErrorKind::Type::GaveUp: out += "gave up searching at offset " + std::to_string(kind_->offset); return;
    case MatchErrorKind::Type::HaystackTooLong:
      out += "haystack of length " + std::to_string(kind_->len) + " is too long";
      return;
    case MatchErrorKind::Type::UnsupportedAnchored:
      switch (kind_->mode.kind()) {
        case AnchoredMode::Kind::No: out += "unanchored searches are not supported or enabled"; return;
        case AnchoredMode::Kind::Yes: out += "anchored searches are not supported or enabled"; return;
        case AnchoredMode::Kind::Pattern:
          // The pattern ID is dereferenced only in this case, where the mode was made for a
          // specific pattern.
          out += "anchored searches for a specific pattern (" + std::to_string(kind_->mode.pattern_id()->as_usize()) +
                 ") are not supported or enabled";
          return;
      }
  }
}

std::string MatchError::display() const {
  std::string out;
  fmt_display(out);
  return out;
}

// Wraps the record's own debug text, so the fields shown follow the kind.
std::string MatchError::debug() const { return "MatchError(" + kind_->debug() + ")"; }

}  // namespace zk::regex::util
