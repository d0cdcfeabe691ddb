// One meta regex searched by twelve threads at once, shared and as clones:
// every thread must get the answers a single thread gets, and the pool must
// hand each thread a cache of its own. Also built and run under
// ThreadSanitizer, which checks that the shared strategy, engines and
// prefilters are only read and the pools' handoffs are race-free.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "regex/meta/builder.h"
#include "regex/meta/regex.h"

namespace zk::regex::meta {
namespace {

using util::SearchInput;

constexpr int kThreads = 12;
constexpr int kRounds = 300;

struct Case {
  std::string pattern;
  std::string haystack;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases = {
      {"foo", "xx foo yy"},                       // a literal-only strategy
      {"(\\w+)@(\\w+)\\.com", "mail me at bob@example.com today"},  // the Core with captures
      {"[a-z]+ing\\b", "nothing is something"},  // the Core, no prefilter
  };
  return kCases;
}

std::string answer(const Regex& regex, const std::string& haystack) {
  std::string out;
  const SearchInput input(haystack);
  const std::optional<util::PatternMatch> m = regex.search(input);
  out += m ? m->debug() : "none";
  util::Captures caps = regex.create_captures();
  caps.set_pattern(regex.search_slots(input, caps.slots_mut()));
  out += caps.debug();
  const std::optional<util::MatchEnd> end = regex.find_end_for_searcher(input);
  out += end ? end->debug() : "none";
  out += regex.is_match_for_globset(std::span<const std::uint8_t>(
             reinterpret_cast<const std::uint8_t*>(haystack.data()), haystack.size()))
             ? "yes"
             : "no";
  return out;
}

void run(bool clones) {
  for (const Case& c : cases()) {
    auto built = Builder().build_many_from_strings(std::vector<std::string>{c.pattern});
    ASSERT_TRUE(built.ok()) << c.pattern;
    const Regex& regex = built.value();
    const std::string want = answer(regex, c.haystack);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const Regex own = regex.clone();
        const Regex& use = clones ? own : regex;
        for (int round = 0; round < kRounds; ++round) {
          // Now and then a fresh clone, so clones are also made while
          // others search.
          if (clones && round % 100 == t % 100) {
            const Regex extra = regex.clone();
            if (answer(extra, c.haystack) != want) wrong.fetch_add(1);
          }
          if (answer(use, c.haystack) != want) wrong.fetch_add(1);
        }
      });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0) << c.pattern << (clones ? " as clones" : " shared");
  }
}

TEST(MetaThreads, OneRegexSharedByTwelveThreads) { run(false); }

TEST(MetaThreads, OneRegexAsTwelveClones) { run(true); }

}  // namespace
}  // namespace zk::regex::meta
