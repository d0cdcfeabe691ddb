// The structured debug form of a build error, e.g.
// "BuildError { kind: StateIDOverflow { max: 2147483646, requested_max: ... } }".
#include "literal/aho_corasick/nfa/build_error.h"

namespace zk::literal::aho_corasick {

// Prints only the fields that belong to the tag. An overflow with max 5 and requested_max 9 gives
// "BuildError { kind: StateIDOverflow { max: 5, requested_max: 9 } }".
std::string BuildError::debug() const {
  std::string kind;
  switch (kind_.tag) {
    // Both overflow kinds carry the same two numbers and differ only in name, so they share one
    // branch.
    case BuildErrorKindTag::StateIDOverflow:
    case BuildErrorKindTag::PatternIDOverflow:
      kind = kind_.tag == BuildErrorKindTag::StateIDOverflow ? "StateIDOverflow" : "PatternIDOverflow";
      kind += " { max: " + std::to_string(kind_.max) +
              ", requested_max: " + std::to_string(kind_.requested_max) + " }";
      break;
    case BuildErrorKindTag::PatternTooLong:
      kind = "PatternTooLong { pattern: PatternID(" + std::to_string(kind_.pattern) +
             "), len: " + std::to_string(kind_.len) + " }";
      break;
  }
  return "BuildError { kind: " + kind + " }";
}

}  // namespace zk::literal::aho_corasick
