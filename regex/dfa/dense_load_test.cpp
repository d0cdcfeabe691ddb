// Loading dense DFAs from bytes, held to two references.
//
// Hand-made buffers: a tiny DFA whose every field is spelled out, written
// in the layout and then broken one field at a time; each row names the
// error kind, its fields and message, so every check of the parse and the
// validation is seen to fire in its place (and the ones before it not to).
// Round trips: random patterns built into dense DFAs, written by the test
// writer and loaded (with up to seven NUL bytes before them and junk after
// them): the loaded DFA must view the bytes in place, count exactly the
// bytes it read, dump and write back exactly as the original, and answer
// every forward, reverse and earliest search, with the UTF-8 retries, as
// the owned DFA does.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/deserialize.h"
#include "regex/dfa/testing/byte_writer.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/dfa/testing/dense_writer.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"

namespace zk::regex::dfa {
namespace {

using dense::DFA;
using testing::AlignedBytes;
using testing::ByteWriter;
using util::AnchoredMode;
using util::SearchInput;
using util::StateID;
using Kind = DeserializeError::Kind;

// Every field of a small dense DFA: dead (0), quit (2), an accelerated
// match state (4) and a start state (6), stride 2 (one byte class and the
// end of input), one pattern.
struct TinyDense {
  // The 17 characters take 20 bytes in the file: a NUL ends them and padding brings the next word
  // to a multiple of four. The offsets in EveryFieldCutShort count on it.
  std::string label = "vexmata-dfa-dense";
  // Read in the other byte order this word is 0xFFFE0000, the value that the "other byte order"
  // row plants to get the mismatch error.
  std::uint32_t endian = 0xFEFF;
  std::uint32_t version = 2;
  std::uint32_t flags = 0;
  std::uint32_t state_len = 4;
  // The stride is 1 << 1 = 2, so state IDs are row offsets that step by two: 0, 2, 4, 6. An odd
  // value or one of 8 and above names no state, which the rows on transitions and start states
  // use.
  std::uint32_t stride2 = 1;
  // All bytes share class 0, and the end of input takes the second column. The alphabet of two
  // therefore just fits the stride of two.
  std::array<std::uint8_t, 256> classes{};
  // Two entries per row, in ID order: dead and quit go to 0, the match state 4 stays in itself,
  // and the start state 6 goes to 4, on a byte as well as on the end of input.
  std::vector<std::uint32_t> table = {0, 0, 0, 0, 4, 4, 4, 4};
  std::uint32_t start_support = 0;
  std::array<std::uint8_t, 256> start_map{};
  // One column for each start kind. The kinds in the map run from 0 to 5, so a map entry of 6 is
  // refused, and so is a stride of 5.
  std::uint32_t start_stride = 6;
  // This value stands for no per-pattern start groups, which is why the table below ends after its
  // first twelve entries. Another value is taken as a pattern count: 1000 asks for more entries
  // than there are, and 0x80000000 is beyond the limit.
  std::uint32_t start_patterns = 0xFFFFFFFF;
  std::uint32_t universal_unanchored = 6;
  std::uint32_t universal_anchored = 6;
  // Two groups of six entries, all leading to the start state 6. A start entry may not be a match
  // state, so 4 would fail validation here.
  std::vector<std::uint32_t> starts = std::vector<std::uint32_t>(12, 6);
  std::uint32_t match_len = 1;
  // Pairs of offset and length into pattern_ids, one pair per match state. State 4 owns one ID
  // from offset 0.
  std::vector<std::uint32_t> slices = {0, 1};
  std::uint32_t pattern_len = 1;
  std::uint32_t pattern_ids_len = 1;
  std::vector<std::uint32_t> pattern_ids = {0};
  // max, quit, min/max match, min/max accel, min/max start
  std::array<std::uint32_t, 8> special = {6, 2, 4, 4, 4, 4, 6, 6};
  // Must cover each state of the accelerator range: a state's index is (id - min_accel) >>
  // stride2. For state 4 that is (4 - 4) >> 1 = 0, the one entry here.
  std::uint32_t accel_len = 1;
  // The first byte counts the needles and the needles follow it. State 4 leaves its loop of
  // skipping at an 'x' or at the end of the haystack.
  std::vector<std::array<std::uint8_t, 8>> accels = {{1, 'x', 0, 0, 0, 0, 0, 0}};
  std::array<std::uint8_t, 32> quitset{};

  // Writes the fields in the order the parse reads them. Counts are written as they stand and not
  // derived from the vectors, so a test can make a count disagree with its data; a test that wants
  // a well-formed section has to change both.
  std::vector<std::uint8_t> bytes() const {
    ByteWriter w;
    // The zero between version and flags is the unused word, which the parse still consumes and
    // reports as "unused space" when it is cut.
    w.label(label).u32(endian).u32(version).u32(0).u32(flags);
    w.u32(state_len).u32(stride2).raw(classes);
    for (std::uint32_t word : table) w.u32(word);
    w.u32(start_support).raw(start_map).u32(start_stride).u32(start_patterns);
    w.u32(universal_unanchored).u32(universal_anchored);
    for (std::uint32_t word : starts) w.u32(word);
    w.u32(match_len);
    for (std::uint32_t word : slices) w.u32(word);
    w.u32(pattern_len).u32(pattern_ids_len);
    for (std::uint32_t word : pattern_ids) w.u32(word);
    for (std::uint32_t word : special) w.u32(word);
    w.u32(accel_len);
    for (const auto& entry : accels) w.raw(entry);
    w.raw(quitset);
    return w.bytes();
  }
};

// One way to break the DFA: the edit is applied to a fresh TinyDense, and loading the result must
// give exactly this error, fields and message included.
struct LoadRow {
  const char* name;
  std::function<void(TinyDense&)> edit;
  DeserializeError error;
};

DeserializeError generic(std::string_view msg) { return DeserializeError::generic(msg); }
DeserializeError too_small(std::string_view what) { return DeserializeError::buffer_too_small(what); }
// The rejected ID is part of the error, so a row also proves that the loader reports the value it
// read.
DeserializeError bad_state(std::uint32_t id, std::string_view what) {
  return DeserializeError::state_id(util::StateIDError{{id}}, what);
}

// Proves that the unedited DFA passes every check. Without this, a row of the next test could fail
// for a fault of the base DFA and not for its own edit.
TEST(DenseLoad, TinyDfaLoadsAndSearches) {
  const std::vector<std::uint8_t> bytes = TinyDense().bytes();
  const AlignedBytes aligned(bytes);
  auto loaded = DFA::from_bytes(aligned.span());
  ASSERT_TRUE(loaded.ok()) << loaded.error().debug();
  EXPECT_EQ(loaded.value().second, bytes.size());
  const DFA& dfa = loaded.value().first;
  EXPECT_TRUE(dfa.is_borrowed());
  EXPECT_EQ(dfa.state_len(), 4u);
  EXPECT_EQ(dfa.accelerator(StateID::new_unchecked(4)).size(), 1u);
  // The start state moves to the match state on any byte: every span has
  // the empty match at its start, confirmed one byte late.
  const std::string haystack = "abc";
  // The first 'a' leads from 6 to 4. State 4 is accelerated on 'x', which "abc" lacks, so the
  // search runs to the end; the transition on the end of input stays in 4, and the match is
  // reported at offset 3.
  SearchInput input(haystack);
  auto found = dense::find_fwd_static(dfa, input);
  ASSERT_TRUE(found.ok());
  ASSERT_TRUE(found.value());
  EXPECT_EQ(found.value()->offset, 3u) << "the accelerated match state skips to the end";
}

TEST(DenseLoad, EveryCheckInItsPlace) {
  const auto field = [](std::size_t index, std::uint32_t value) {
    // Captured by copy, because the edit runs long after the parameters of this helper are gone.
    // The index follows the order of the special array: 0 is max, 1 quit, 2 min_match, 7
    // max_start.
    return [=](TinyDense& d) { d.special[index] = value; };
  };
  // Rows follow the order of the checks, since the first failing check decides the error. The
  // values are chosen to slip past the earlier ones: a state length of 0x7FFFFFFF gives a table of
  // 0x7FFFFFFF * 2 * 4 bytes, which fits a 64-bit size and so fails for lack of input, not for
  // overflow. An accelerator range of 4 to 6 gives state 6 the index (6 - 4) >> 1 = 1, one past
  // the single entry.
  const std::vector<LoadRow> rows = {
      // Header.
      {"other form's label", [](TinyDense& d) { d.label = "vexmata-dfa-sparse"; },
       DeserializeError::label_mismatch("vexmata-dfa-dense")},
      {"other byte order", [](TinyDense& d) { d.endian = 0xFFFE0000; },
       DeserializeError::endian_mismatch(0xFEFF, 0xFFFE0000)},
      {"version 1", [](TinyDense& d) { d.version = 1; }, DeserializeError::version_mismatch(2, 1)},
      // Transition table.
      {"class beyond the alphabet", [](TinyDense& d) { d.classes[3] = 2; },
       generic("found equivalence class greater than alphabet len")},
      {"stride2 10", [](TinyDense& d) { d.stride2 = 10; }, generic("dense DFA has invalid stride2 (too big)")},
      {"stride2 0", [](TinyDense& d) { d.stride2 = 0; }, generic("dense DFA has invalid stride2 (too small)")},
      {"alphabet wider than the stride",
       [](TinyDense& d) {
         // A second byte class plus the end of input needs more columns than the two that stride2
         // = 1 provides.
         d.classes[255] = 1;
         d.classes[254] = 1;
       },
       generic("alphabet size cannot be bigger than transition table stride")},
      {"table longer than the input", [](TinyDense& d) { d.state_len = 0x7FFFFFFF; },
       too_small("transition table")},
      // Start table.
      {"start support 3", [](TinyDense& d) { d.start_support = 3; }, generic("unrecognized start kind")},
      {"start kind 6", [](TinyDense& d) { d.start_map[65] = 6; }, generic("found invalid starting configuration")},
      {"start stride 5", [](TinyDense& d) { d.start_stride = 5; }, generic("invalid starting table stride")},
      {"pattern count 2^31", [](TinyDense& d) { d.start_patterns = 0x80000000; },
       generic("invalid number of patterns")},
      {"universal unanchored start above the limit", [](TinyDense& d) { d.universal_unanchored = 0x7FFFFFFF; },
       bad_state(0x7FFFFFFF, "universal unanchored start")},
      {"universal anchored start above the limit", [](TinyDense& d) { d.universal_anchored = 0x80000000; },
       bad_state(0x80000000, "universal anchored start")},
      {"per-pattern groups missing", [](TinyDense& d) { d.start_patterns = 1000; }, too_small("start ID table")},
      // Match states.
      {"match slices missing", [](TinyDense& d) { d.match_len = 1000000; }, too_small("match state slices")},
      {"pattern count beyond the limit", [](TinyDense& d) { d.pattern_len = 0x80000000; },
       generic("invalid number of patterns")},
      {"pattern IDs missing", [](TinyDense& d) { d.pattern_ids_len = 1000000; }, too_small("match pattern IDs")},
      // Special IDs.
      {"max above the limit", field(0, 0xFFFFFFFF), bad_state(0xFFFFFFFF, "special max id")},
      {"quit above the limit", field(1, 0x7FFFFFFF), bad_state(0x7FFFFFFF, "special quit id")},
      {"max_start above the limit", field(7, 0x80000000), bad_state(0x80000000, "special max start id")},
      {"match range half dead", field(2, 0), generic("min_match is DEAD, but max_match is not")},
      {"start before match", [](TinyDense& d) { d.special = {6, 2, 4, 4, 4, 4, 3, 6}; },
       generic("min_match should not be greater than min_start")},
      {"max beyond the states", field(0, 8), generic("max should not be greater than or equal to state length")},
      // Accelerators.
      {"accelerator table longer than the input", [](TinyDense& d) { d.accel_len = 1000; }, too_small("accelerators")},
      // Validation.
      {"four needles", [](TinyDense& d) { d.accels[0][0] = 4; },
       generic("accelerator bytes cannot have length more than 3")},
      {"two slices for one match state",
       [](TinyDense& d) {
         // The slices grow with the count so that the later sections are still read from their
         // right places. Validation then finds two slices where the match range 4 to 4 allows ((4
         // - 4) >> 1) + 1 = 1.
         d.match_len = 2;
         d.slices = {0, 1, 0, 1};
       },
       generic("match state length mismatch")},
      {"slice offset beyond the pattern IDs", [](TinyDense& d) { d.slices = {1, 0}; },
       generic("invalid pattern ID start offset")},
      {"slice length beyond the pattern IDs", [](TinyDense& d) { d.slices = {0, 2}; },
       generic("invalid pattern ID length")},
      {"pattern ID beyond the count", [](TinyDense& d) { d.pattern_ids = {1}; }, generic("invalid pattern ID")},
      {"special state of no kind", [](TinyDense& d) { d.special = {6, 2, 4, 4, 4, 4, 0, 0}; },
       generic("found dense state tagged as special but wasn't actually special")},
      {"match state without patterns",
       [](TinyDense& d) {
         // Offset 1 needs a second ID to be inside the list; with one ID the start offset check
         // would fire first. An empty slice passes the slice checks, so the fault is found later,
         // when validation walks the states and asks for the patterns of state 4.
         d.pattern_ids_len = 2;
         d.pattern_ids = {0, 0};
         d.slices = {1, 0};
       },
       generic("found match state with zero pattern IDs")},
      {"transition to no state", [](TinyDense& d) { d.table[5] = 5; },
       generic("found invalid state ID in transition table")},
      {"transition beyond the table", [](TinyDense& d) { d.table[7] = 8; },
       generic("found invalid state ID in transition table")},
      {"universal unanchored start to no state", [](TinyDense& d) { d.universal_unanchored = 7; },
       generic("found invalid universal unanchored starting state ID")},
      {"universal anchored start to no state", [](TinyDense& d) { d.universal_anchored = 80; },
       generic("found invalid universal anchored starting state ID")},
      {"start entry to no state", [](TinyDense& d) { d.starts[11] = 9; }, generic("found invalid starting state ID")},
      {"start entry to a match state", [](TinyDense& d) { d.starts[3] = 4; },
       generic("start states cannot be match states")},
      {"accelerated state without an entry", [](TinyDense& d) { d.special = {6, 2, 4, 4, 4, 6, 6, 6}; },
       generic("found DFA state with invalid accelerator index")},
      {"accelerator of no needles", [](TinyDense& d) { d.accels[0][0] = 0; },
       generic("accelerator needles has invalid length")},
  };
  for (const LoadRow& row : rows) {
    TinyDense tiny;
    // Edits do not add up: each row starts again from the valid DFA, so its error comes from its
    // own change.
    row.edit(tiny);
    const std::vector<std::uint8_t> bytes = tiny.bytes();
    const AlignedBytes aligned(bytes);
    // The checked load is needed here, as the rows from "four needles" on describe bytes that the
    // parse alone accepts.
    auto loaded = DFA::from_bytes(aligned.span());
    ASSERT_FALSE(loaded.ok()) << row.name << ": expected " << row.error.debug();
    EXPECT_EQ(loaded.error(), row.error) << row.name << ": got " << loaded.error().debug();
  }
}

// The fields in their order, each cut short: BufferTooSmall names it.
TEST(DenseLoad, EveryFieldCutShort) {
  // The unedited bytes, 756 in all. The offsets below are computed by hand from the layout and
  // must be changed together with TinyDense and its bytes().
  const std::vector<std::uint8_t> whole = TinyDense().bytes();
  struct Cut {
    std::size_t len;
    const char* what;
  };
  // The header takes 36 bytes: 20 for the padded label and four words for byte order, version,
  // unused space and flags. Two more words and the 256 class bytes put the transition table at
  // 300.
  const std::size_t table = 36 + 8 + 256;
  const std::size_t starts = table + 8 * 4;
  // The start section begins at 332 and holds the support word, the map, four words and twelve
  // entries: 332 + 4 + 256 + 16 + 48 = 656.
  const std::size_t matches = starts + 4 + 256 + 4 * 4 + 12 * 4;
  const std::size_t special = matches + 4 + 8 + 4 + 4 + 4;
  const std::size_t accels = special + 32;
  // The accelerator section is its count and one entry of eight bytes, 12 in all, so the quit set
  // starts at 724.
  const std::size_t quitset = accels + 12;
  // Each length ends inside the field it names, often one byte before its end, so that everything
  // before it parses and this field is the first to run short. For example, table + 31 = 331 keeps
  // all but the last byte of the 32-byte table.
  const Cut cuts[] = {
      {22, "endianness check"},
      {26, "version"},
      {30, "unused space"},
      {34, "flag bitset"},
      {38, "state length"},
      {42, "stride2"},
      {44 + 255, "byte class map"},
      {table + 31, "transition table"},
      {starts + 3, "start kind bytes"},
      {starts + 4 + 255, "start byte map"},
      {starts + 4 + 256 + 3, "start table stride"},
      {starts + 4 + 256 + 7, "start table patterns"},
      {starts + 4 + 256 + 11, "universal unanchored start"},
      {starts + 4 + 256 + 15, "universal anchored start"},
      {matches - 1, "start ID table"},
      {matches + 3, "match state length"},
      {matches + 11, "match state slices"},
      {matches + 15, "pattern length"},
      {matches + 19, "pattern ID length"},
      {special - 1, "match pattern IDs"},
      {accels - 1, "special states"},
      {accels + 3, "accelerators length"},
      {quitset - 1, "accelerators"},
      {quitset + 31, "byte set"},
  };
  // Ties the hand-computed offsets to what the writer produced: 724 + 32 = 756. If they drift
  // apart, the test stops here and not with a confusing field name below.
  ASSERT_EQ(whole.size(), quitset + 32);
  for (const Cut& cut : cuts) {
    const AlignedBytes aligned(std::span<const std::uint8_t>(whole).first(cut.len));
    auto loaded = DFA::from_bytes_unchecked(aligned.span());
    ASSERT_FALSE(loaded.ok()) << "cut at " << cut.len;
    EXPECT_EQ(loaded.error(), too_small(cut.what)) << "cut at " << cut.len << ": got " << loaded.error().debug();
  }
  // Every shorter prefix fails; none reads outside its bytes (the
  // sanitizers watch).
  for (std::size_t len = 0; len < whole.size(); ++len) {
    const AlignedBytes aligned(std::span<const std::uint8_t>(whole).first(len));
    EXPECT_FALSE(DFA::from_bytes(aligned.span()).ok()) << len;
  }
}

TEST(DenseLoad, PaddingAlignmentAndTrailingBytes) {
  std::vector<std::uint8_t> bytes = TinyDense().bytes();
  const std::size_t len = bytes.size();
  for (std::size_t padding = 0; padding <= 8; ++padding) {
    std::vector<std::uint8_t> padded(padding, 0);
    padded.insert(padded.end(), bytes.begin(), bytes.end());
    padded.insert(padded.end(), {0xFF, 0xEE, 0xDD});  // trailing bytes are not looked at
    // Eight NULs: seven are skipped, and the data after them is aligned.
    const std::size_t misalign = padding == 8 ? 1 : (4 - padding % 4) % 4;
    // The shift makes shift plus padding a multiple of four, so the data is aligned although the
    // buffer's start may not be. With 3 NULs the shift is (4 - 3) % 4 = 1, and the label starts at
    // 4.
    const AlignedBytes aligned(padded, misalign);
    auto loaded = DFA::from_bytes(aligned.span());
    if (padding == 8) {
      // The eighth NUL is not padding: the label starts with it.
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error(), DeserializeError::label_mismatch("vexmata-dfa-dense"));
      continue;
    }
    ASSERT_TRUE(loaded.ok()) << padding << ": " << loaded.error().debug();
    // The count covers the skipped NULs but not the three trailing bytes, so a caller can find
    // what follows the DFA.
    EXPECT_EQ(loaded.value().second, padding + len) << padding;
    // The same bytes one further off: the data after the padding is
    // misaligned, which is refused before the label is read.
    const AlignedBytes off(padded, misalign + 1);
    auto refused = DFA::from_bytes(off.span());
    ASSERT_FALSE(refused.ok()) << padding;
    EXPECT_EQ(refused.error().kind(), Kind::AlignmentMismatch) << refused.error().debug();
    EXPECT_EQ(refused.error().alignment(), 4u);
    // The address reported is that of the first byte after the padding, where alignment is
    // required, and not that of the buffer.
    EXPECT_EQ(refused.error().address(), reinterpret_cast<std::uintptr_t>(off.span().data() + padding));
  }
}

// ---- Round trips ----

std::string show(const dense::FindResult& result) {
  // Turns each outcome into text, such as "p0 at 3", "none" or an error's dump, so that two
  // searches which both fail are compared too, by their errors.
  if (!result.ok()) return "error " + result.error().debug();
  if (!result.value()) return "none";
  return "p" + std::to_string(result.value()->pattern.as_usize()) + " at " + std::to_string(result.value()->offset);
}

dense::FindResult fwd_checked_static(const DFA& dfa, const SearchInput& input) {
  dense::FindResult result = dense::find_fwd_static(dfa, input);
  // The first result stands if it is an error, no match, or from a DFA that cannot have an empty
  // match in UTF-8 mode. Otherwise the UTF-8 search continues from that match, as an empty match
  // could fall inside a multibyte character.
  if (!result.ok() || !result.value() || !(dfa.has_empty() && dfa.is_utf8())) return result;
  return dense::find_fwd_static_utf8(dfa, input, *result.value());
}

dense::FindResult rev_checked_static(const DFA& dfa, const SearchInput& input) {
  dense::FindResult result = dense::find_rev_static(dfa, input);
  // The same rule as in the forward case, with the reverse pair of searches.
  if (!result.ok() || !result.value() || !(dfa.has_empty() && dfa.is_utf8())) return result;
  return dense::find_rev_static_utf8(dfa, input, *result.value());
}

// Keeps the bytes alive as long as the DFA that views them. The order of the members matters: they
// are destroyed in reverse, so the views go before the storage.
struct Loaded {
  AlignedBytes storage;
  DFA dfa;
};

// `dfa` written, padded with `padding` NULs, followed by junk, and loaded.
std::optional<Loaded> round_trip(const DFA& dfa, std::size_t padding, const std::string& where) {
  std::vector<std::uint8_t> bytes(padding, 0);
  const std::vector<std::uint8_t> written = testing::write_dense(dfa);
  bytes.insert(bytes.end(), written.begin(), written.end());
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
  // Offsets the buffer so that the DFA after the NULs is 4-aligned, as loading requires; with 5
  // NULs the shift is 3.
  AlignedBytes storage(bytes, (4 - padding % 4) % 4);
  auto loaded = DFA::from_bytes(storage.span());
  if (!loaded.ok()) {
    ADD_FAILURE() << "a written DFA does not load: " << loaded.error().debug() << where;
    return std::nullopt;
  }
  EXPECT_EQ(loaded.value().second, padding + written.size()) << where;
  EXPECT_TRUE(loaded.value().first.is_borrowed()) << where;
  EXPECT_EQ(loaded.value().first.debug(), dfa.debug()) << where;
  // The borrowed tables must be counted at the same size as the owned ones.
  EXPECT_EQ(loaded.value().first.memory_usage(), dfa.memory_usage()) << where;
  EXPECT_EQ(testing::write_dense(loaded.value().first), written) << "written again, the bytes differ" << where;
  // The DFA's views point into storage, so this move has to leave the bytes at their address. Only
  // a failed load returns nothing; the differences checked above are recorded and the searches
  // still run.
  return Loaded{std::move(storage), std::move(loaded.value().first)};
}

TEST(DenseLoad, RandomRoundTripsSearchAsTheOwnedDfa) {
  nfa::testing::RandomPatterns random(0x5e71a);
  std::size_t compared = 0, matched = 0;
  for (int round = 0; round < 150; ++round) {
    std::vector<syntax::hir::Hir> hirs;
    const std::uint32_t count = 1 + random.below(3);
    for (std::uint32_t i = 0; i < count; ++i) hirs.push_back(random.pattern(3));
    const bool utf8 = random.below(3) != 0;
    const std::uint8_t terminator = random.below(4) == 0 ? 'a' : '\n';
    std::string where = "\npatterns:";
    for (const syntax::hir::Hir& h : hirs) where += " " + syntax::hir::debug(h);
    std::optional<nfa::thompson::NFA> forward = testing::nfa_of(hirs, false, terminator, utf8);
    std::optional<nfa::thompson::NFA> reverse = testing::nfa_of(hirs, true, terminator, utf8);
    // Patterns that do not build are skipped, here and after the DFA builds below. The minimum
    // counts at the end of the test guard against skipping so many that little is tested.
    if (!forward || !reverse) continue;
    dense::Config fwd_config;
    // Options that change the shape of the tables are drawn at random, so that loading meets DFAs
    // with and without per-pattern starts, accelerators, specialized start states and byte
    // classes.
    fwd_config.set_starts_for_each_pattern(random.below(2) == 0)
        .set_accelerate(random.below(4) != 0)
        .set_minimize(random.below(2) == 0)
        .set_specialize_start_states(random.below(2) == 0)
        .set_byte_classes(random.below(5) != 0);
    dense::Config rev_config;
    // A reverse DFA is used to find where a match starts, from a known end: hence anchored, and
    // with all matches kept so that the search can go on to the longest one.
    rev_config.set_starts(StartSupport::Anchored).set_match_kind(util::MatchKind::All);
    std::optional<DFA> fwd = testing::build_limited(*forward, fwd_config, where);
    std::optional<DFA> rev = testing::build_limited(*reverse, rev_config, where);
    if (!fwd || !rev) continue;
    std::optional<Loaded> fwd_loaded = round_trip(*fwd, random.below(8), where);
    std::optional<Loaded> rev_loaded = round_trip(*rev, random.below(8), where);
    // round_trip has already recorded the failure, so the test can simply stop.
    if (!fwd_loaded || !rev_loaded) return;
    for (int h = 0; h < 3; ++h) {
      const std::string haystack = random.haystack(10);
      testing::for_each_input(haystack, forward->pattern_len(), where, [&](const SearchInput& input,
                                                                          const std::string& at) {
        const dense::FindResult want = dense::find_fwd_checked(*fwd, input);
        ASSERT_EQ(show(fwd_checked_static(fwd_loaded->dfa, input)), show(want)) << "forward" << at;
        ++compared;
        if (want.ok() && want.value()) ++matched;
        // Both sides use the plain searches here, without the UTF-8 step, so the raw stopping
        // point of the loaded tables is compared with that of the owned ones.
        SearchInput earliest = input;
        earliest.set_earliest(true);
        ASSERT_EQ(show(dense::find_fwd_static(fwd_loaded->dfa, earliest)), show(dense::find_fwd(*fwd, earliest)))
            << "earliest" << at;
        ASSERT_EQ(show(rev_checked_static(rev_loaded->dfa, input)), show(dense::find_rev_checked(*rev, input)))
            << "reverse" << at;
        ASSERT_EQ(show(dense::find_rev_static(rev_loaded->dfa, earliest)), show(dense::find_rev(*rev, earliest)))
            << "reverse earliest" << at;
      });
      // A failed ASSERT inside the lambda leaves just the lambda. This check is what ends the test
      // before the next haystack.
      if (HasFatalFailure()) return;
    }
  }
  // Guards against a test that passes because it compared almost nothing, or compared mostly
  // searches without a match.
  EXPECT_GT(compared, 20000u);
  EXPECT_GT(matched, 5000u);
  std::printf("compared %zu searches, %zu with a match\n", compared, matched);
}

// With ZK_DFA_LOAD_SEEDS naming a directory, writes the fuzz target's seed
// corpus there: written DFAs of a few patterns, each after the target's
// choice byte and followed by a haystack.
TEST(DenseLoad, WriteFuzzSeeds) {
  const char* dir = std::getenv("ZK_DFA_LOAD_SEEDS");
  if (dir == nullptr) GTEST_SKIP() << "ZK_DFA_LOAD_SEEDS not set";
  const char* const patterns[] = {"a", "[a-c]+x", "(?m)^foo$", "\\bword\\b", "a[^x]*x|yz", "", "(?-u)\\xFF+"};
  int n = 0;
  for (const char* pattern : patterns) {
    std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(testing::hirs_of({pattern}), false);
    ASSERT_TRUE(nfa) << pattern;
    dense::Config config;
    // Varies the options with the seed's number: seeds 0 and 6 get both, seed 1 gets neither.
    config.set_starts_for_each_pattern(n % 2 == 0).set_minimize(n % 3 == 0);
    std::optional<DFA> dfa = testing::build_limited(*nfa, config, pattern);
    ASSERT_TRUE(dfa) << pattern;
    // Multiples of four, 0 to 24 for the seven patterns, leave the low two bits of the choice byte
    // at zero.
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(n * 4)};  // aligned; the modes vary
    const std::vector<std::uint8_t> written = testing::write_dense(*dfa);
    seed.insert(seed.end(), written.begin(), written.end());
    // Holds text for several of the patterns, such as "word" and "yz", and ends in a byte that is
    // not valid UTF-8, which the last pattern matches.
    const std::string haystack = "xx abc foo\nword yz\xFF";
    seed.insert(seed.end(), haystack.begin(), haystack.end());
    // The number advances here, after the options and the choice byte have used it, so all three
    // belong to the same seed.
    const std::string path = std::string(dir) + "/seed_written" + std::to_string(n++);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(seed.data(), 1, seed.size(), file), seed.size());
    std::fclose(file);
  }
}

}  // namespace
}  // namespace zk::regex::dfa
