// Reading the branches of a plain alternation of literals.
#include "regex/meta/literal_alternatives.h"

#include "platform/fatal.h"

namespace zk::regex::meta {

namespace hir = syntax::hir;

namespace {

void append_bytes(std::string& out, const hir::Literal& literal) {
  out.append(reinterpret_cast<const char*>(literal.bytes.data()), literal.bytes.size());
}

}  // namespace

std::optional<std::vector<std::string>> plain_literal_alternatives(const RegexInfo& info,
                                                                   std::span<const hir::Hir* const> hirs) {
  if (hirs.size() != 1 || info.pattern_len() != 1) return std::nullopt;
  const hir::Properties& props = info.props()[0];
  if (!props.look_set().is_empty() || props.explicit_captures_len() > 0 || !props.is_alternation_literal() ||
      info.config().get_match_kind() == util::MatchKind::All) {
    return std::nullopt;
  }
  const hir::Alternation* alternation = hirs[0]->get<hir::Alternation>();
  if (alternation == nullptr || alternation->subs.size() < kMinPlainLiteralAlternatives) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(alternation->subs.size());
  for (const hir::Hir& branch : alternation->subs) {
    std::string bytes;
    if (const hir::Literal* literal = branch.get<hir::Literal>()) {
      append_bytes(bytes, *literal);
    } else if (const hir::Concat* concat = branch.get<hir::Concat>()) {
      for (const hir::Hir& child : concat->subs) {
        const hir::Literal* part = child.get<hir::Literal>();
        if (part == nullptr) platform::fatal_internal_error("expected literal, got " + hir::debug(child));
        append_bytes(bytes, *part);
      }
    } else {
      platform::fatal_internal_error("expected literal or concat, got " + hir::debug(branch));
    }
    out.push_back(std::move(bytes));
  }
  return out;
}

}  // namespace zk::regex::meta
