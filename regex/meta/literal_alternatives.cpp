// Reading the branches of a plain alternation of literals.
#include "regex/meta/literal_alternatives.h"

#include "platform/fatal.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::meta {

namespace hir = syntax::hir;

namespace {

void append_bytes(std::string& out, const hir::Literal& literal) {
  out.append(reinterpret_cast<const char*>(literal.bytes.data()), literal.bytes.size());
}

// The alternation of the single pattern, under the conditions both readings
// share except the mark of an alternation of literals.
const hir::Alternation* single_alternation(const RegexInfo& info, std::span<const hir::Hir* const> hirs) {
  if (hirs.size() != 1 || info.pattern_len() != 1) return nullptr;
  const hir::Properties& props = info.props()[0];
  if (!props.look_set().is_empty() || props.explicit_captures_len() > 0 ||
      info.config().get_match_kind() == util::MatchKind::All) {
    return nullptr;
  }
  const hir::Alternation* alternation = hirs[0]->get<hir::Alternation>();
  if (alternation == nullptr || alternation->subs.size() < kMinPlainLiteralAlternatives) return nullptr;
  return alternation;
}

bool is_ascii_letter(std::uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The most members a class may hold to be read as variants.
constexpr std::uint64_t kMaxFoldedClassMembers = 8;

// The variants of one class as byte strings: a letter pair as its upper
// case letter (which sorts before the lower case one, so the automaton's
// build finds it sooner in a state's transitions), every other member as
// its encoding. False when a letter stands without its other case or the
// class is too large.
template <class Ranges, class Encode>
bool class_variants(const Ranges& ranges, Encode encode, std::vector<std::string>& out) {
  std::uint64_t members = 0;
  for (const auto& range : ranges) {
    members += static_cast<std::uint64_t>(range.end) - range.start + 1;
    if (members > kMaxFoldedClassMembers) return false;
  }
  auto holds = [&](std::uint32_t c) {
    for (const auto& range : ranges) {
      if (range.start <= c && c <= range.end) return true;
    }
    return false;
  };
  for (const auto& range : ranges) {
    for (std::uint32_t c = range.start; c <= range.end; ++c) {
      if (!is_ascii_letter(c)) {
        out.push_back(encode(c));
        continue;
      }
      const std::uint32_t lower = c | 0x20;
      if (!holds(lower) || !holds(lower - 0x20)) return false;
      // The pair gives one variant, written once.
      if (c == lower) out.emplace_back(1, static_cast<char>(lower - 0x20));
    }
  }
  return true;
}

// The variants of one part of a branch; false when it cannot be read.
bool part_variants(const hir::Hir& part, std::vector<std::string>& out) {
  out.clear();
  if (const hir::Literal* literal = part.get<hir::Literal>()) {
    for (const std::uint8_t b : literal->bytes) {
      if (is_ascii_letter(b)) return false;
    }
    out.emplace_back();
    append_bytes(out.back(), *literal);
    return true;
  }
  const hir::Class* cls = part.get<hir::Class>();
  if (cls == nullptr || cls->is_empty()) return false;
  if (const hir::ClassBytes* bytes = cls->bytes()) {
    return class_variants(bytes->ranges(), [](std::uint32_t b) { return std::string(1, static_cast<char>(b)); },
                          out);
  }
  return class_variants(
      cls->unicode()->ranges(),
      [](std::uint32_t c) {
        std::uint8_t encoded[4];
        const std::size_t n = syntax::utf8::encode_utf8(static_cast<char32_t>(c), encoded);
        return std::string(reinterpret_cast<const char*>(encoded), n);
      },
      out);
}

}  // namespace

std::optional<std::vector<std::string>> plain_literal_alternatives(const RegexInfo& info,
                                                                   std::span<const hir::Hir* const> hirs) {
  const hir::Alternation* alternation = single_alternation(info, hirs);
  if (alternation == nullptr || !info.props()[0].is_alternation_literal()) return std::nullopt;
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

std::optional<std::vector<std::string>> case_folded_literal_alternatives(
    const RegexInfo& info, std::span<const hir::Hir* const> hirs) {
  const hir::Alternation* alternation = single_alternation(info, hirs);
  if (alternation == nullptr) return std::nullopt;
  const std::size_t limit = alternation->subs.size() * kMaxFoldedNeedlesPerBranch;
  std::vector<std::string> out;
  std::vector<std::string> branch_needles;
  std::vector<std::string> variants;
  std::vector<std::string> grown;
  for (const hir::Hir& branch : alternation->subs) {
    const hir::Concat* concat = branch.get<hir::Concat>();
    const std::span<const hir::Hir> parts = concat != nullptr ? std::span<const hir::Hir>(concat->subs)
                                                              : std::span<const hir::Hir>(&branch, 1);
    branch_needles.assign(1, std::string());
    for (const hir::Hir& part : parts) {
      if (!part_variants(part, variants)) return std::nullopt;
      if (out.size() + branch_needles.size() * variants.size() > limit) return std::nullopt;
      if (variants.size() == 1) {
        for (std::string& needle : branch_needles) needle += variants[0];
        continue;
      }
      grown.clear();
      for (const std::string& needle : branch_needles) {
        for (const std::string& variant : variants) grown.push_back(needle + variant);
      }
      branch_needles.swap(grown);
    }
    for (std::string& needle : branch_needles) out.push_back(std::move(needle));
  }
  return out;
}

}  // namespace zk::regex::meta
