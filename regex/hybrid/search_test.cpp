// Lazy DFA searches: hand-picked cases.
#include "regex/hybrid/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/nfa/test_support.h"

namespace zk::regex::hybrid {
namespace {

using nfa::thompson::NFA;

NFA compile(const std::vector<std::string>& patterns, bool reverse = false) {
  nfa::thompson::Config config;
  config.set_reverse(reverse);
  if (reverse) config.set_which_captures(nfa::thompson::CaptureSelection::None);
  std::vector<syntax::hir::Hir> hirs;
  for (const std::string& p : patterns) hirs.push_back(nfa::thompson::testing::hir_of(p));
  return nfa::thompson::testing::compile(hirs, config);
}

DFA build(const NFA& nfa, const Config& config = Config()) {
  Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) {
    ADD_FAILURE() << built.error().debug();
    std::abort();
  }
  return std::move(built).value();
}

std::string run_fwd(const DFA& dfa, Cache& cache, const util::SearchInput& input) {
  SearchResult r = find_fwd(dfa, cache, input);
  if (!r.ok()) return r.error().debug();
  if (!r.value()) return "none";
  return std::to_string(r.value()->pattern.as_usize()) + "@" + std::to_string(r.value()->offset);
}

std::string run_rev(const DFA& dfa, Cache& cache, const util::SearchInput& input) {
  SearchResult r = find_rev(dfa, cache, input);
  if (!r.ok()) return r.error().debug();
  if (!r.value()) return "none";
  return std::to_string(r.value()->pattern.as_usize()) + "@" + std::to_string(r.value()->offset);
}

TEST(HybridSearch, Basic) {
  const DFA fwd = build(compile({"a+"}));
  Cache cache(fwd);
  EXPECT_EQ(run_fwd(fwd, cache, util::SearchInput("xaay")), "0@3");
  const DFA rev = build(compile({"a+"}, true), Config().set_match_kind(util::MatchKind::All));
  Cache rcache(rev);
  util::SearchInput input("xaay");
  input.set_span({0, 3});
  input.set_anchored(util::AnchoredMode::yes());
  EXPECT_EQ(run_rev(rev, rcache, input), "0@1");
}

}  // namespace
}  // namespace zk::regex::hybrid
namespace zk::regex::hybrid {
namespace {
// A span ending before the haystack does reads the byte after it only as
// look-ahead, even after a search over the whole haystack filled the table.
TEST(HybridSearch, SpanEndBeforeAMatchingByte) {
  const DFA fwd = build(compile({"a+"}));
  Cache cache(fwd);
  util::SearchInput input(std::string_view("\xF0\x9F\x98\x80\x0A\x61"));
  input.set_span({1, 5});
  EXPECT_EQ(run_fwd(fwd, cache, input), "none");
  input.set_span({0, 6});
  EXPECT_EQ(run_fwd(fwd, cache, input), "0@6");
  input.set_span({1, 5});
  EXPECT_EQ(run_fwd(fwd, cache, input), "none");
}
}  // namespace
}  // namespace zk::regex::hybrid
