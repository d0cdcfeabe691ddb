// Converting engine errors into retries.
#include "regex/meta/retry.h"

#include "platform/fatal.h"

namespace zk::regex::meta {

// Both accepted kinds carry the offset where the search stopped. The fatal call after the switch
// must not return, since there is no offset to give for the other kinds.
std::size_t RetryError::from_match_error(util::MatchError error) {
  const util::MatchErrorKind& kind = error.kind();
  switch (kind.type) {
    case util::MatchErrorKind::Type::Quit:
    case util::MatchErrorKind::Type::GaveUp:
      return kind.offset;
    case util::MatchErrorKind::Type::HaystackTooLong:
    case util::MatchErrorKind::Type::UnsupportedAnchored:
      break;
  }
  platform::fatal_internal_error("found impossible error in meta engine: " + error.display());
}

RetryError RetryError::from_match_error_limited(util::MatchError error) {
  // The result is a `Fail` holding that offset; a `Quadratic` retry is made only through its own
  // factory.
  return fail(from_match_error(std::move(error)));
}

std::string RetryError::debug() const {
  if (kind_ == Kind::Quadratic) return "Quadratic";
  return "Fail(" + std::to_string(offset_) + ")";
}

}  // namespace zk::regex::meta
