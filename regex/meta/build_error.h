// `meta::BuildError`: why a meta regex could not be built, either a pattern
// that does not parse or translate (with its index) or an NFA that cannot
// be compiled (size limit, too many states or patterns, capture errors).
//
// Its display texts are the system's own: "error parsing pattern {pid}" and
// "error building NFA"; callers that show more reach the syntax error or
// the size limit through the accessors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "regex/nfa/build_error.h"
#include "regex/syntax/error.h"
#include "regex/util/identifiers.h"

namespace zk::regex::meta {

class BuildError {
 public:
  // Pattern `pid` did not parse or translate.
  struct Syntax {
    util::PatternID pid;
    syntax::SyntaxError err;
  };
  // The NFA could not be built.
  struct NFA {
    nfa::thompson::BuildError err;
  };
  using Kind = std::variant<Syntax, NFA>;

  static BuildError syntax(util::PatternID pid, syntax::SyntaxError err) {
    return BuildError(Syntax{pid, std::move(err)});
  }
  static BuildError nfa(nfa::thompson::BuildError err) { return BuildError(NFA{std::move(err)}); }

  const Kind& kind() const { return kind_; }

  // The limit of an NFA error of kind ExceededSizeLimit; none otherwise.
  std::optional<std::uint64_t> size_limit() const;
  // The syntax error of a `Syntax` kind; null otherwise.
  const syntax::SyntaxError* syntax_error() const;

  // "error parsing pattern {pid}" or "error building NFA".
  void fmt_display(std::string& out) const;
  std::string display() const;

  // "BuildError { kind: Syntax { pid: PatternID(1), err: ... } }" or
  // "BuildError { kind: NFA(...) }"; for internal-error messages only.
  std::string debug() const;

 private:
  explicit BuildError(Kind kind) : kind_(std::move(kind)) {}

  Kind kind_;
};

}  // namespace zk::regex::meta
