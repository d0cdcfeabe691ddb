// The texts and accessors of the meta regex's build error.
#include "regex/meta/build_error.h"

namespace zk::regex::meta {

// Reads the variant in a finished build error: the accessors test for one alternative and return
// nothing for the other, and the two text forms branch on the same test.
std::optional<std::uint64_t> BuildError::size_limit() const {
  if (const NFA* nfa = std::get_if<NFA>(&kind_)) return nfa->err.size_limit();
  return std::nullopt;
}

const syntax::SyntaxError* BuildError::syntax_error() const {
  // Points into this error, so it is valid only while the error lives and is not reassigned.
  if (const Syntax* syntax = std::get_if<Syntax>(&kind_)) return &syntax->err;
  return nullptr;
}

void BuildError::fmt_display(std::string& out) const {
  if (const Syntax* syntax = std::get_if<Syntax>(&kind_)) {
    out += "error parsing pattern ";
    out += std::to_string(syntax->pid.as_usize());
  } else {
    out += "error building NFA";
  }
}

std::string BuildError::display() const {
  std::string out;
  fmt_display(out);
  return out;
}

std::string BuildError::debug() const {
  std::string out = "BuildError { kind: ";
  if (const Syntax* syntax = std::get_if<Syntax>(&kind_)) {
    out += "Syntax { pid: ";
    syntax->pid.append_debug(out);
    out += ", err: ";
    syntax->err.fmt_display(out);
    out += " }";
  } else {
    out += "NFA(";
    // Relies on Kind having just two alternatives; a third would need its own branch here and in
    // fmt_display.
    std::get_if<NFA>(&kind_)->err.append_debug(out);
    out += ')';
  }
  out += " }";
  return out;
}

}  // namespace zk::regex::meta
