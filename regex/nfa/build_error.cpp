// The debug text of NFA build errors.

#include "regex/nfa/build_error.h"

namespace zk::regex::nfa::thompson {

std::optional<std::uint64_t> BuildError::size_limit() const {
  // `get` yields a null pointer for the other kinds. The limits on patterns and states are counts
  // of another sort and are not reported here.
  if (const auto* exceeded = get<ExceededSizeLimit>()) return exceeded->limit;
  return std::nullopt;
}

void BuildError::append_debug(std::string& out) const {
  out += "BuildError { kind: ";
  std::visit(
      [&](const auto& kind) {
        using T = std::decay_t<decltype(kind)>;
        // The choice must be made at compile time: the lambda is instantiated once for each kind,
        // and a plain `if` would not compile where a kind lacks the fields that another branch
        // reads.
        if constexpr (std::is_same_v<T, Syntax>) {
          out += "Syntax(";
          kind.error.fmt_display(out);
          out += ')';
        } else if constexpr (std::is_same_v<T, Captures>) {
          out += "Captures(";
          out += kind.error.debug();
          out += ')';
        } else if constexpr (std::is_same_v<T, Word>) {
          out += "Word(UnicodeWordBoundaryError)";
        } else if constexpr (std::is_same_v<T, TooManyPatterns>) {
          out += "TooManyPatterns { given: " + std::to_string(kind.given) + ", limit: " + std::to_string(kind.limit) +
                 " }";
        } else if constexpr (std::is_same_v<T, TooManyStates>) {
          out += "TooManyStates { given: " + std::to_string(kind.given) + ", limit: " + std::to_string(kind.limit) +
                 " }";
        } else if constexpr (std::is_same_v<T, ExceededSizeLimit>) {
          out += "ExceededSizeLimit { limit: " + std::to_string(kind.limit) + " }";
        } else if constexpr (std::is_same_v<T, InvalidCaptureIndex>) {
          out += "InvalidCaptureIndex { index: " + std::to_string(kind.index) + " }";
        } else {
          // The last branch takes every kind not named above, so a kind added to the variant needs
          // its own branch, or it is printed under this name without a compile error.
          out += "UnsupportedCaptures";
        }
      },
      kind_);
  out += " }";
}

std::string BuildError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::nfa::thompson
