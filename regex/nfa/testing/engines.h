// Test support for the NFA engines: NFAs and prefilters from HIRs or pattern
// text, readable forms of slots and results, and one call that runs an
// engine's slot search the way the tests compare it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "regex/meta/prefilter/extract.h"
#include "regex/meta/prefilter/prefilter.h"
#include "regex/nfa/compiler.h"
#include "regex/nfa/nfa.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/translate.h"

namespace zk::regex::nfa::testing {

// The HIR of `pattern` (Unicode on unless the pattern says otherwise; byte
// classes allowed), or none when it does not parse or translate.
inline std::optional<syntax::hir::Hir> parse_hir(std::string_view pattern) {
  std::optional<syntax::ast::PatternText> text = syntax::ast::PatternText::from_utf8(pattern);
  if (!text) return std::nullopt;
  syntax::ast::Parser parser;
  auto parsed = parser.parse(*text);
  if (!parsed.ok()) return std::nullopt;
  syntax::hir::Translator translator;
  translator.utf8 = false;
  auto translated = translator.translate(pattern, parsed.value());
  if (!translated.ok()) return std::nullopt;
  return std::move(translated).value();
}

// The NFA of `hirs`, forward with every capture group or reversed without
// any, with the line terminator `line_terminator`; none on a build error.
inline std::optional<thompson::NFA> nfa_of(std::span<const syntax::hir::Hir> hirs, bool utf8 = true,
                                           std::uint8_t line_terminator = '\n', bool reverse = false) {
  thompson::Compiler compiler;
  thompson::Config config;
  util::LookMatcher looks;
  looks.set_line_terminator(line_terminator);
  config.set_utf8(utf8).set_look_matcher(looks).set_reverse(reverse);
  if (reverse) config.set_which_captures(thompson::CaptureSelection::None);
  compiler.configure(config);
  auto built = compiler.build_from_hirs(hirs);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// The NFA of one HIR, forward with every capture group or reversed without
// any; none on a build error.
inline std::optional<thompson::NFA> directed_nfa_of(const syntax::hir::Hir& hir, bool utf8, bool reverse) {
  return nfa_of(std::span(&hir, 1), utf8, '\n', reverse);
}

// The NFA of pattern texts (each through `parse_hir`), or none when one does
// not parse or the NFA does not build.
inline std::optional<thompson::NFA> nfa_of_patterns(const std::vector<std::string>& patterns, bool utf8 = true) {
  std::vector<syntax::hir::Hir> hirs;
  for (const std::string& p : patterns) {
    std::optional<syntax::hir::Hir> h = parse_hir(p);
    if (!h) return std::nullopt;
    hirs.push_back(std::move(*h));
  }
  return nfa_of(hirs, utf8);
}

// The prefilter of the prefix literals of `hirs` for `kind`, when one can be
// built.
inline std::optional<meta::prefilter::Prefilter> prefilter_of(util::MatchKind kind,
                                                              std::span<const syntax::hir::Hir> hirs) {
  syntax::hir::LiteralSeq seq = meta::prefilter::extract_prefix_literals(kind, hirs);
  const auto* literals = seq.literals();
  if (literals == nullptr) return std::nullopt;
  std::optional<meta::prefilter::PrefilterChoice> choice =
      meta::prefilter::PrefilterChoice::new_from_literals(kind, *literals);
  if (!choice) return std::nullopt;
  return meta::prefilter::Prefilter::from_choice(std::move(*choice), seq.max_literal_len().value_or(0));
}

// "[0..3, -, 1..2]": each slot pair as a span ("-" when absent, "2..?" when
// only one half is set).
inline std::string describe_slots(std::span<const std::size_t> slots) {
  std::string out = "[";
  for (std::size_t i = 0; i < slots.size(); i += 2) {
    if (i > 0) out += ", ";
    const std::size_t a = slots[i];
    const std::size_t b = i + 1 < slots.size() ? slots[i + 1] : 0;
    if (a == 0 && b == 0) {
      out += "-";
      continue;
    }
    out += a == 0 ? "?" : std::to_string(a - 1);
    out += "..";
    out += b == 0 ? "?" : std::to_string(b - 1);
  }
  return out + "]";
}

// "none", or "p0 end 3 slots [0..3, -, 1..2]": the pattern, the end and the
// slots as `describe_slots` shows them.
inline std::string describe(std::optional<std::size_t> pattern, std::size_t end, std::span<const std::size_t> slots) {
  if (!pattern) return "none";
  return "p" + std::to_string(*pattern) + " end " + std::to_string(end) + " slots " + describe_slots(slots);
}

// The bytes of `s` as "61 E2 82 AC" for failure messages.
inline std::string hex(std::string_view s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

}  // namespace zk::regex::nfa::testing
