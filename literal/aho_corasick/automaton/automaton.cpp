// The search request's span check, the search error's debug form and the
// anchored-mode check shared by every Aho-Corasick automaton.
#include "literal/aho_corasick/automaton/automaton.h"


namespace zk::literal::aho_corasick {

// Checks a search request before it runs and words its refusal. A bad span stops the program,
// since it is a caller's mistake, while an anchored mode that the start kind cannot serve comes
// back as an error value.
Input& Input::span(std::uint64_t start, std::uint64_t end) {
  // The end is tested first, so end + 1 is computed only for an end within the haystack. With 3
  // bytes, 4..3 is accepted and 5..3 is fatal.
  if (end > haystack_.size() || start > end + 1) {
    fatal_internal_error("invalid span " + std::to_string(start) + ".." + std::to_string(end) +
                         " for haystack of length " + std::to_string(haystack_.size()));
  }
  span_ = Span{start, end};
  return *this;
}

std::string MatchError::debug() const {
  std::string kind;
  switch (repr_->kind) {
    case MatchErrorKind::InvalidInputAnchored: kind = "InvalidInputAnchored"; break;
    case MatchErrorKind::InvalidInputUnanchored: kind = "InvalidInputUnanchored"; break;
    case MatchErrorKind::UnsupportedStream: kind = "UnsupportedStream"; break;
    case MatchErrorKind::UnsupportedOverlapping: kind = "UnsupportedOverlapping"; break;
    case MatchErrorKind::UnsupportedEmpty: kind = "UnsupportedEmpty"; break;
  }
  // The other kinds store Standard merely to fill the field, so printing it would mislead.
  if (repr_->kind == MatchErrorKind::UnsupportedStream ||
      repr_->kind == MatchErrorKind::UnsupportedOverlapping) {
    kind += " { got: ";
    kind += match_kind_name(repr_->got);
    kind += " }";
  }
  return "MatchError(" + kind + ")";
}

std::optional<MatchError> check_anchor_mode(StartKind kind, Anchored anchored) {
  if (kind == StartKind::Unanchored && anchored == Anchored::Yes) {
    return MatchError::invalid_input_anchored();
  }
  if (kind == StartKind::Anchored && anchored == Anchored::No) {
    return MatchError::invalid_input_unanchored();
  }
  // StartKind::Both gets here with either mode.
  return std::nullopt;
}

}  // namespace zk::literal::aho_corasick
