// The regex prefilter handle against the literal searchers it wraps, called
// directly, and against glibc's memchr and memmem where they apply.
//
// Haystack: the 256 MiB text of the substring benchmark and its first 1 MiB.
// One iteration finds every candidate, resuming one byte after the start of
// each, as an engine skipping ahead does. Each kind runs with rare needles
// (a handful of candidates, so the search scans) and frequent ones (a
// candidate every few to few hundred bytes, so the cost per call counts).
// Every answer is checked against the direct searcher's count. The direct
// searches call the very searcher objects inside the handles (kept alive by
// the handle copied into each counting loop), so only the dispatch differs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/text_haystack.h"
#include "literal/bytesearch/bytesearch.h"
#include "literal/memmem/memmem.h"
#include "literal/prefilter/prefilter.h"
#include "regex/meta/prefilter/prefilter.h"

namespace {

namespace prefilter = zk::regex::meta::prefilter;
using prefilter::Haystack;
using prefilter::Prefilter;
using prefilter::PrefilterChoice;
using prefilter::SearchSpan;

constexpr std::size_t kLarge = std::size_t{256} << 20;
// The smaller size is a prefix of the same text, selected by the len passed to each counting
// function, so no second haystack is built.
constexpr std::size_t kMedium = std::size_t{1} << 20;

// The text is generated on the first call and shared by every case. In run that call comes from
// the reference count, before the timed loop starts.
const std::string& text() {
  static const std::string haystack = zk::bench::text_haystack(kLarge);
  return haystack;
}

// One peer's count of the candidates in the first `len` bytes of the text.
using FindFn = std::function<std::size_t(std::size_t len)>;

// The counting loop around one searcher, instantiated per searcher so that
// the call inside it is direct. `find` gives the start of the first
// candidate in haystack[at, end), or `end` for none.
template <class Find>
FindFn counter(Find find) {
  // The searcher is captured by value, so the returned function can outlive the call to counter.
  // Only the outer call with len goes through std::function, once per pass, and not once per
  // candidate.
  return [find](std::size_t len) {
    const auto* haystack = reinterpret_cast<const std::uint8_t*>(text().data());
    std::size_t count = 0;
    for (std::size_t at = 0; at < len;) {
      const std::size_t found = find(haystack, at, len);
      // A result of len means there is no further candidate, since each adapter turns its own
      // "none" into the end it was given.
      if (found >= len) break;
      ++count;
      // Resuming one past the start, not past the end, also counts overlapping candidates: a hit
      // at 3 resumes at 4 whatever the needle length. A hit on the last byte sets at to len and
      // ends the loop.
      at = found + 1;
    }
    return count;
  };
}

// The direct function doubles as the reference count for its case. An empty glibc function means
// there is no such peer, and main skips it. For some kinds direct points into a searcher owned by
// handle, so the two must be kept together.
struct Case {
  std::string name;
  FindFn handle;
  FindFn direct;
  // glibc's search, where one serves.
  FindFn glibc;
};

FindFn through_handle(Prefilter pre) {
  return counter([pre = std::move(pre)](const std::uint8_t* haystack, std::size_t at, std::size_t end) {
    // The haystack starts at byte 0 and the span carries the resume position, so the start that
    // comes back is already an absolute offset.
    const std::optional<SearchSpan> found = pre.find(Haystack(haystack, end), SearchSpan{at, end});
    return found ? found->start : end;
  });
}

// Which strategy the needles get is decided by the library, so the name is checked here. A
// different choice aborts the program, because the case would otherwise time another searcher
// under the wrong label.
Prefilter handle_of(std::vector<std::string_view> needles, std::string_view expected_kind) {
  std::optional<Prefilter> pre =
      Prefilter::new_from_byte_strings(zk::regex::util::MatchKind::LeftmostFirst, needles);
  if (!pre || pre->name() != expected_kind) {
    std::fprintf(stderr, "needles gave %s, not %.*s\n", pre ? pre->debug().c_str() : "none",
                 static_cast<int>(expected_kind.size()), expected_kind.data());
    std::abort();
  }
  return *pre;
}

std::vector<Case> cases() {
  std::vector<Case> out;
  // memchr: '@' is rare in C headers, 'e' is the most frequent letter.
  for (auto [label, byte] : {std::pair{"rare", '@'}, std::pair{"frequent", 'e'}}) {
    const auto b = static_cast<std::uint8_t>(byte);
    out.push_back({std::string("memchr/") + label, through_handle(handle_of({std::string_view(&byte, 1)}, "memchr")),
                   counter([b](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     // The search begins at h + at, but the hit is measured from h, so with at =
                     // 100 and a hit 30 bytes further on the result is 130. A null result becomes
                     // end.
                     const std::uint8_t* hit = zk::literal::bytesearch::memchr_fwd(b, h + at, h + end);
                     return hit ? static_cast<std::size_t>(hit - h) : end;
                   }),
                   counter([b](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     const void* hit = std::memchr(h + at, b, end - at);
                     return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - h) : end;
                   })});
  }
  // Each string is a compact list of one-byte needles, split into single-byte views for the handle
  // and into separate arguments for the direct call.
  for (auto [label, bytes] : {std::pair{"rare", "@~"}, std::pair{"frequent", "e;"}}) {
    const auto b1 = static_cast<std::uint8_t>(bytes[0]);
    const auto b2 = static_cast<std::uint8_t>(bytes[1]);
    out.push_back({std::string("memchr2/") + label,
                   through_handle(handle_of({std::string_view(bytes, 1), std::string_view(bytes + 1, 1)}, "memchr2")),
                   counter([b1, b2](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     const std::uint8_t* hit = zk::literal::bytesearch::memchr2_fwd(b1, b2, h + at, h + end);
                     return hit ? static_cast<std::size_t>(hit - h) : end;
                   }),
                   nullptr});
  }
  for (auto [label, bytes] : {std::pair{"rare", "@~`"}, std::pair{"frequent", "e;("}}) {
    const auto b1 = static_cast<std::uint8_t>(bytes[0]);
    const auto b2 = static_cast<std::uint8_t>(bytes[1]);
    const auto b3 = static_cast<std::uint8_t>(bytes[2]);
    out.push_back({std::string("memchr3/") + label,
                   through_handle(handle_of({std::string_view(bytes, 1), std::string_view(bytes + 1, 1),
                                             std::string_view(bytes + 2, 1)},
                                            "memchr3")),
                   counter([b1, b2, b3](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     const std::uint8_t* hit = zk::literal::bytesearch::memchr3_fwd(b1, b2, b3, h + at, h + end);
                     return hit ? static_cast<std::size_t>(hit - h) : end;
                   }),
                   nullptr});
  }
  for (auto [label, needle] : {std::pair{"rare", "ZqQ#@jX%"}, std::pair{"frequent", "int "}}) {
    // The glibc closure captures this string by copy, so its needle bytes live as long as the
    // closure.
    const std::string owned = needle;
    const Prefilter memmem_handle = handle_of({needle}, "memmem");
    // The pointer is used without a null test and relies on handle_of having confirmed the kind.
    // It must refer to the searcher inside the handle, not to a copy, for both peers to run the
    // same object.
    const auto* finder = &std::get_if<prefilter::Memmem>(&memmem_handle.choice().kind())->finder;
    out.push_back({std::string("memmem/") + label, through_handle(memmem_handle),
                   counter([finder](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     // This finder sees only the remaining bytes and returns an offset within
                     // them, so at is added back: 30 found from at = 100 gives 130.
                     const auto found = finder->find(std::span<const std::uint8_t>(h + at, end - at));
                     return found ? at + *found : end;
                   }),
                   counter([owned](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     const void* hit = ::memmem(h + at, end - at, owned.data(), owned.size());
                     return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - h) : end;
                   })});
  }
  const std::vector<std::string_view> rare_words = {"ZQXJ", "QXZV", "JKVQ", "XJZQ", "VQXK", "KZJX"};
  const std::vector<std::string_view> frequent_words = {"define", "struct", "const", "return", "int", "void"};
  // The same words serve Teddy and Aho-Corasick, so those two kinds can be compared with each
  // other on equal needles.
  for (auto [label, words] : {std::pair{"rare", rare_words}, std::pair{"frequent", frequent_words}}) {
    const Prefilter teddy_handle = handle_of(words, "teddy");
    const auto* teddy = &std::get_if<prefilter::Teddy>(&teddy_handle.choice().kind())->inner;
    out.push_back({std::string("teddy/") + label, through_handle(teddy_handle),
                   counter([teddy](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     // Unlike the memmem finder, this one gets the haystack from byte 0 plus the
                     // bounds, so its start needs no adjustment.
                     const auto found = teddy->searcher.find_in(std::span<const std::uint8_t>(h, end), at, end);
                     return found ? static_cast<std::size_t>(found->start) : end;
                   }),
                   nullptr});
    // Built from needles, these words give Teddy, as the check above requires. Naming the choice
    // explicitly is what puts Aho-Corasick behind the handle.
    const Prefilter ac_handle = Prefilter::from_choice(
        PrefilterChoice(prefilter::AhoCorasick{*zk::literal::prefilter::AhoCorasick::new_from_byte_strings(words)}),
        6);
    const auto* ac = &std::get_if<prefilter::AhoCorasick>(&ac_handle.choice().kind())->inner;
    out.push_back({std::string("aho-corasick/") + label, through_handle(ac_handle),
                   counter([ac](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     zk::literal::aho_corasick::Input input(
                         std::string_view(reinterpret_cast<const char*>(h), end));
                     // The input covers the haystack from byte 0 and the span then narrows the
                     // search to [at, end), which keeps the reported start absolute.
                     input.span(at, end);
                     const auto found = ac->ac.try_find(input);
                     // There are two layers: try_find returns a result whose value is itself an
                     // optional match.
                     return found.value() ? static_cast<std::size_t>(found.value()->start) : end;
                   }),
                   nullptr});
  }
  for (auto [label, bytes] : {std::pair{"rare", "@~`$"}, std::pair{"frequent", "e;(t"}}) {
    prefilter::ByteSet set;
    // The cast keeps the table index within 0 to 255 even where char is signed.
    for (int i = 0; i < 4; ++i) set.flags[static_cast<std::uint8_t>(bytes[i])] = true;
    // As with Aho-Corasick, the strategy is chosen by hand, so no kind check is needed before the
    // pointer is taken.
    const Prefilter set_handle = Prefilter::from_choice(PrefilterChoice(set), 1);
    const auto* inner = std::get_if<prefilter::ByteSet>(&set_handle.choice().kind());
    out.push_back({std::string("byteset/") + label, through_handle(set_handle),
                   counter([inner](const std::uint8_t* h, std::size_t at, std::size_t end) {
                     const auto found = inner->find(Haystack(h, end), SearchSpan{at, end});
                     return found ? found->start : end;
                   }),
                   nullptr});
  }
  return out;
}

void run(benchmark::State& state, const FindFn& count, const FindFn& reference, std::size_t len) {
  // The reference pass runs outside the timed loop, so it costs wall time but does not affect the
  // measurement. When the peer is direct itself, the comparison only shows that repeated passes
  // agree.
  const std::size_t expected = reference(len);
  for (auto _ : state) {
    const std::size_t found = count(len);
    if (found != expected) {
      state.SkipWithError("wrong answer");
      // SkipWithError does not leave the loop by itself, so the break is needed to stop at the
      // first wrong count.
      break;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(len));
  state.counters["candidates"] = static_cast<double>(expected);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The registered lambdas keep references and pointers into this vector, so it must not change or
  // go away before the benchmarks have run. It is filled after Initialize, once the library has
  // taken its own flags.
  static const std::vector<Case> all = cases();
  for (const Case& c : all) {
    for (const auto& [size, len] : {std::pair{"1MiB", kMedium}, std::pair{"256MiB", kLarge}}) {
      const std::pair<const char*, const FindFn*> peers[] = {
          {"handle", &c.handle}, {"direct", &c.direct}, {"glibc", &c.glibc}};
      for (const auto& [peer, find] : peers) {
        // Only the memchr and memmem cases have a glibc peer. The 14 cases therefore give 4 * 3 +
        // 10 * 2 = 32 benchmarks per size, 64 in all.
        if (!*find) continue;
        const std::string name = c.name + "/" + size + "/" + peer;
        // The array of peers dies with each round, so the lambda copies the pointer out of it;
        // what it points to belongs to the static vector. Names read like
        // "memchr/rare/1MiB/handle".
        auto* bench = benchmark::RegisterBenchmark(
            name.c_str(), [&c, find = find, len = len](benchmark::State& state) { run(state, *find, c.direct, len); });
        // One pass over the large text is long, so it is shown in milliseconds with its own
        // minimum time. The 1 MiB runs keep the library defaults.
        if (len == kLarge) bench->Unit(benchmark::kMillisecond)->MinTime(0.3);
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
