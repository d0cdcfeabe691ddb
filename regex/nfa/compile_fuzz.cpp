// Fuzz target: pattern bytes parsed and translated by the syntax layer, then
// compiled forward and reverse under several configurations. The first two
// bytes choose the translator's Unicode and case flags, the capture
// selection, the size limit and the line terminator; the rest is the
// pattern.
//
// Checked on every compiled NFA: every state ID inside a state and every
// start is a state of the NFA; the states' accounted bytes (24 per state
// plus their extra bytes, never more than what the builder accounted) stay
// within the size limit; the pattern count and the reverse flag are as
// asked; a reverse NFA has no capture states. Failures are only the size
// limit or, for reverse NFAs with captures, UnsupportedCaptures.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "regex/nfa/compiler.h"
#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/translate.h"

namespace {

using namespace zk::regex;
using nfa::thompson::BuildError;
using nfa::thompson::BuildResult;
using nfa::thompson::CaptureSelection;
using nfa::thompson::Config;
using nfa::thompson::NFA;
using nfa::thompson::State;
using nfa::thompson::StateID;

[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

void check_id(const NFA& nfa, StateID id) {
  if (id.as_usize() >= nfa.states_len()) fail("state ID out of range");
}

void check_nfa(const NFA& nfa, const Config& config, std::size_t patterns) {
  check_id(nfa, nfa.anchored_start());
  check_id(nfa, nfa.unanchored_start());
  if (nfa.pattern_len() != patterns) fail("pattern count");
  for (std::size_t p = 0; p < patterns; ++p) check_id(nfa, nfa.pattern_start(nfa::thompson::PatternID::must(p)));
  std::size_t accounted = 0;
  for (const State& state : nfa.states()) {
    accounted += 24 + state.memory_usage();
    if (const auto* range = state.get<State::ByteRange>()) check_id(nfa, range->trans.next);
    if (const auto* sparse = state.get<State::Sparse>()) {
      if (sparse->transitions.size() < 2) fail("sparse state with fewer than two transitions");
      for (std::size_t i = 0; i < sparse->transitions.size(); ++i) {
        check_id(nfa, sparse->transitions[i].next);
        if (sparse->transitions[i].start > sparse->transitions[i].end) fail("inverted range");
        if (i > 0 && sparse->transitions[i - 1].end >= sparse->transitions[i].start) fail("unsorted sparse");
      }
    }
    if (const auto* look = state.get<State::Look>()) check_id(nfa, look->next);
    if (const auto* alternatives = state.get<State::Union>()) {
      if (alternatives->alternates.size() < 3) fail("union with fewer than three alternates");
      for (StateID alt : alternatives->alternates) check_id(nfa, alt);
    }
    if (const auto* binary = state.get<State::BinaryUnion>()) {
      check_id(nfa, binary->alt1);
      check_id(nfa, binary->alt2);
    }
    if (const auto* capture = state.get<State::Capture>()) {
      check_id(nfa, capture->next);
      if (nfa.is_reverse()) fail("capture state in a reverse NFA");
    }
    if (state.kind() == nfa::thompson::StateKind::Dense) fail("dense state");
  }
  if (std::optional<std::uint64_t> limit = config.get_nfa_size_limit(); limit && accounted > *limit) {
    fail("accounted memory above the limit");
  }
  if (nfa.is_reverse() != config.get_reverse()) fail("reverse flag");
  (void)nfa.memory_usage();
}

void compile(const std::vector<syntax::hir::Hir>& hirs, const Config& config) {
  nfa::thompson::Compiler compiler;
  compiler.configure(config);
  BuildResult<NFA> built = compiler.build_from_hirs(hirs);
  if (!built.ok()) {
    const BuildError& error = built.error();
    if (error.get<BuildError::ExceededSizeLimit>()) {
      if (!config.get_nfa_size_limit()) fail("size limit error without a limit");
      return;
    }
    if (error.get<BuildError::UnsupportedCaptures>()) {
      if (!config.get_reverse() || config.get_which_captures() == CaptureSelection::None) fail("captures refused");
      return;
    }
    fail("unexpected build error");
  }
  check_nfa(built.value(), config, hirs.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 512) return 0;
  const unsigned options = data[0] | (static_cast<unsigned>(data[1]) << 8);
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  // A 0x01 byte splits the text into up to four patterns.
  std::vector<std::string_view> patterns;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\x01') {
      patterns.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  if (patterns.size() > 4) return 0;
  std::vector<syntax::hir::Hir> hirs;
  for (std::string_view pattern : patterns) {
    std::optional<syntax::ast::PatternText> pattern_text = syntax::ast::PatternText::from_utf8(pattern);
    if (!pattern_text) return 0;
    syntax::ast::Parser parser;
    auto parsed = parser.parse(*pattern_text);
    if (!parsed.ok()) return 0;
    syntax::hir::Translator translator;
    translator.flags.unicode = (options & 1) != 0;
    translator.flags.case_insensitive = (options & 2) != 0;
    translator.utf8 = (options & 4) != 0;
    auto translated = translator.translate(pattern, parsed.value());
    if (!translated.ok()) return 0;
    hirs.push_back(std::move(translated).value());
  }
  // Sometimes keep only the first pattern, or none.
  if (options & 8) hirs.erase(hirs.begin() + ((options & 16) ? 0 : 1), hirs.end());

  static constexpr CaptureSelection kWhich[3] = {CaptureSelection::All, CaptureSelection::Implicit,
                                                 CaptureSelection::None};
  static constexpr std::uint64_t kLimits[4] = {0, 1000, 100000, 1 << 22};
  util::LookMatcher matcher;
  matcher.set_line_terminator((options >> 5) & 1 ? 0 : '\n');
  Config config = Config()
                      .set_which_captures(kWhich[((options >> 6) & 3) % 3])
                      .set_utf8((options >> 8) & 1)
                      .set_look_matcher(matcher);
  if ((options >> 9) & 4) config.set_nfa_size_limit(kLimits[(options >> 9) & 3]);
  else config.set_nfa_size_limit(1 << 24);  // keep every run small
  compile(hirs, config);
  compile(hirs, Config(config).set_reverse(true));
  compile(hirs, Config(config).set_reverse(true).set_which_captures(CaptureSelection::None));
  return 0;
}
