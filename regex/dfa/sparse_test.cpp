// The sparse DFA's loader and search.
//
// The loader is held to its checks by a table of hand-made buffers, each
// row breaking one rule of the format and naming the error it must give,
// fields included; a valid small DFA shows the decoding rules (a state with
// only its end-of-input transition, a class in no range). Round trips hold
// the search to the owned dense DFA it was written from: random patterns
// are built, written in the sparse form, loaded (with trailing bytes that
// must be ignored) and searched over every span and anchored mode, and
// every answer must equal the dense DFA's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/sparse.h"
#include "regex/dfa/sparse_search.h"
#include "regex/dfa/testing/byte_writer.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/dfa/testing/sparse_writer.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"

namespace zk::regex::dfa {
namespace {

using testing::AlignedBytes;
using util::AnchoredMode;
using util::PatternID;
using util::SearchInput;
using util::StateID;

// Gives each of the three outcomes its own form: an error with its details, "none", or for example
// "p0 at 8" for pattern 0 ending at offset 8. Comparing these strings therefore compares pattern,
// offset and error at once, and a failure prints readably.
std::string show(const platform::Result<std::optional<util::MatchEnd>, util::MatchError>& result) {
  if (!result.ok()) return "error " + result.error().debug();
  if (!result.value()) return "none";
  return "p" + std::to_string(result.value()->pattern.as_usize()) + " at " + std::to_string(result.value()->offset);
}

// Gives nothing when the build fails, so callers decide whether that ends the test or only skips a
// pattern. The config is taken by value, so the two settings forced here do not reach the caller's
// copy.
std::optional<dense::DFA> build_dense(const nfa::thompson::NFA& nfa, dense::Config config) {
  // Caps the DFA at 1 MiB (2^20 bytes), so a random pattern with too many states fails to build
  // instead of taking up memory and time.
  config.set_unicode_word_boundary(true).set_dfa_size_limit(std::size_t{1} << 20);
  dense::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// ---- Hand-made buffers ----

using testing::SparseRecord;

// A sparse DFA written field by field, so a test row can break any one of
// them. The default is a valid DFA of five states over two classes (byte
// 'a' alone in class 1): dead at 0, quit at 9, a match state at 18, the
// start state at 35 (on 'a' to the state at 50) and the state at 50 (on
// every byte and at the end of input to the match state).
struct Image {
  // The fields from here to `quit` hold what gets written, not what is true: nothing keeps the
  // counts, IDs and lengths in step with one another, so a row that edits one of them leaves the
  // others as they were.
  std::string label = "vexmata-dfa-sparse";
  std::uint32_t endianness = 0xFEFF;
  std::uint32_t version = 2;
  std::uint32_t flags = 0;
  // Stored as given and not derived from `records`, so a row can claim six states while writing
  // five.
  std::uint32_t state_len = 5;
  std::uint32_t pattern_len = 1;
  std::vector<std::uint8_t> classes = std::vector<std::uint8_t>(256, 0);
  std::vector<SparseRecord> records;
  std::vector<std::uint8_t> extra_state_bytes;  // appended to the state area
  std::optional<std::uint32_t> area_len;        // the stored L, when not the true one
  std::uint32_t start_kind = 0;
  std::vector<std::uint8_t> start_map = std::vector<std::uint8_t>(256, 0);
  std::uint32_t start_stride = 6;
  // With this value the start table has only its 12 shared entries. A count of 2 makes it 12 + 6 *
  // 2 = 24 entries, and `start_ids` must then be resized by hand.
  std::uint32_t start_patterns = 0xFFFFFFFF;
  std::uint32_t universal_unanchored = 35;
  std::uint32_t universal_anchored = 35;
  // Two groups of `start_stride` entries, 2 * 6 = 12, each leading to the start state at 35.
  std::vector<std::uint32_t> start_ids = std::vector<std::uint32_t>(12, 35);
  // max, quit_id, min_match, max_match, min_accel, max_accel, min_start, max_start
  std::uint32_t special[8] = {35, 9, 18, 18, 0, 0, 35, 35};
  // One bit per byte value, 256 / 8 = 32 bytes: byte b is bit b % 8 of element b / 8.
  std::vector<std::uint8_t> quit = std::vector<std::uint8_t>(32, 0);

  // Record sizes fix the state IDs used throughout the tests. A record with t transitions takes 2
  // + 6t bytes, then 4 more plus 4 per pattern if it matches, then a needle count byte. That gives
  // 9, 9, 17, 15 and 15 bytes, so the states begin at 0, 9, 18, 35 and 50 and the area ends at 65.
  Image() {
    classes['a'] = 1;
    SparseRecord dead;
    SparseRecord match;
    match.is_match = true;
    match.patterns = {0};
    SparseRecord start;
    // Covers class 1 alone, so 'a' leads to 50 while class 0 lies in no range and falls to the
    // dead state.
    start.ranges = {{1, 1, 50}};
    SparseRecord other;
    // Both classes lie in one range, so whichever byte follows the 'a' leads to the match state.
    // This, with the end-of-input transition below, is how a match shows up one step after its
    // last byte.
    other.ranges = {{0, 1, 18}};
    other.eoi_next = 18;
    // The order matters: IDs are byte offsets, and the special states must come before the
    // ordinary one at 50. The first two records have equal content; the second is the quit state
    // only because `special[1]` names offset 9.
    records = {dead, dead, match, start, other};
  }

  // Writes the parts in the order the loader reads them, without checking anything. The sizes are
  // 36 for the header, 268 up to and including the area length, the area itself, 276 for the start
  // kind, map and four words, 48 for the start IDs, then 32 and 32.
  std::vector<std::uint8_t> bytes() const {
    testing::ByteWriter out;
    out.label(label).u32(endianness).u32(version).u32(0).u32(flags);
    out.u32(state_len).u32(pattern_len).raw(classes);
    // The area is built apart because its length is written in front of it.
    testing::ByteWriter area;
    for (const SparseRecord& r : records) r.write(area);
    area.raw(extra_state_bytes);
    // A stored length that differs from the true one changes only this word; the area bytes still
    // follow in full.
    out.u32(area_len.value_or(static_cast<std::uint32_t>(area.size()))).raw(area.bytes());
    out.u32(start_kind).raw(start_map).u32(start_stride).u32(start_patterns);
    out.u32(universal_unanchored).u32(universal_anchored);
    for (std::uint32_t id : start_ids) out.u32(id);
    for (std::uint32_t id : special) out.u32(id);
    out.raw(quit);
    return out.bytes();
  }
};

// The state area without a start range: dead, quit and a match state last,
// cut to `len` bytes, for the rows that end a match record early. With
// needles the match state is also accelerated.
Image match_last(std::size_t len, std::vector<std::uint32_t> patterns = {0}, std::vector<std::uint8_t> needles = {}) {
  Image image;
  SparseRecord match;
  match.is_match = true;
  match.patterns = std::move(patterns);
  match.needles = std::move(needles);
  testing::ByteWriter record;
  match.write(record);
  image.extra_state_bytes = record.bytes();
  // A full record with one pattern and no needles has 17 bytes: header 0-1, range 2-3, next ID
  // 4-7, pattern count 8-11, pattern ID 12-15 and needle count 16. Cutting at 8 therefore drops
  // the pattern count, and cutting at 16 the needle count.
  image.extra_state_bytes.resize(len);
  // Keeps dead and quit, 18 bytes in all, so the cut record begins at 18 and its missing bytes are
  // also the end of the area.
  image.records.resize(2);
  image.state_len = 3;
  // No start state is left, so all the entries lead to the dead state at 0, and the start range in
  // `special` is 0 to 0 to agree with them.
  image.start_ids.assign(12, 0);
  image.universal_unanchored = image.universal_anchored = 0xFFFFFFFF;
  const bool accelerated = !match.needles.empty();
  // The match state at 18 is the highest special state, so it is also the maximum. With needles,
  // the accelerated range has to cover it as well.
  const std::uint32_t special[8] = {18, 9, 18, 18, accelerated ? 18u : 0u, accelerated ? 18u : 0u, 0, 0};
  std::copy(special, special + 8, image.special);
  return image;
}

// Keeps the first `len` bytes. `len` must not exceed the size, since `resize` would then append
// zero bytes instead of cutting.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t len) {
  bytes.resize(len);
  return bytes;
}

struct LoaderRow {
  const char* name;
  // A function rather than a buffer, so each row's bytes are built only when its turn comes. Rows
  // that cut `valid` hold a reference to it, so it must outlive the table.
  std::function<std::vector<std::uint8_t>()> bytes;
  DeserializeError expected;  // with every field it reports
};

// Runs each row through the checked loader and compares the whole error. Since the loader reports
// the first check that fails, a row also fixes the order of the checks wherever its change breaks
// a later rule too.
TEST(SparseLoader, EachBrokenRuleGivesItsError) {
  using E = DeserializeError;
  const std::vector<std::uint8_t> valid = Image().bytes();
  // Offsets in the valid image: header 36, transitions 268 + 65, start table
  // 276 + 48, special IDs 32, quit set 32.
  const std::size_t after_area = 36 + 268 + 65;
  // The rows roughly follow the order of the buffer, then the state records, then the links
  // between states. Most cuts stop one byte short or right at the start of the field they name.
  // Five per-pattern groups need (12 + 30) * 4 = 168 bytes, but only 48 + 32 + 32 = 112 follow, so
  // that row needs no cut.
  const std::vector<LoaderRow> rows = {
      {"the dense label", [] { Image i; i.label = "vexmata-dfa-dense"; return i.bytes(); }, E::label_mismatch("vexmata-dfa-sparse")},
      {"the other byte order", [] { Image i; i.endianness = 0xFFFE0000; return i.bytes(); }, E::endian_mismatch(0xFEFF, 0xFFFE0000)},
      {"version 1", [] { Image i; i.version = 1; return i.bytes(); }, E::version_mismatch(2, 1)},
      {"no state length", [&] { return cut(valid, 36); }, E::buffer_too_small("state length")},
      {"no pattern length", [&] { return cut(valid, 40); }, E::buffer_too_small("pattern length")},
      {"short class map", [&] { return cut(valid, 44 + 255); }, E::buffer_too_small("byte class map")},
      {"class beyond the alphabet", [] { Image i; i.classes[7] = 3; return i.bytes(); }, E::generic("found equivalence class greater than alphabet len")},
      {"no state area length", [&] { return cut(valid, 300); }, E::buffer_too_small("sparse transitions length")},
      {"state area longer than the data", [] { Image i; i.area_len = 4000; return i.bytes(); }, E::buffer_too_small("sparse states byte length")},
      {"start kind 3", [] { Image i; i.start_kind = 3; return i.bytes(); }, E::generic("unrecognized start kind")},
      {"start byte kind 6", [] { Image i; i.start_map[200] = 6; return i.bytes(); }, E::generic("found invalid starting configuration")},
      {"no start stride", [&] { return cut(valid, after_area + 260); }, E::buffer_too_small("sparse start table stride")},
      {"start stride 5", [] { Image i; i.start_stride = 5; return i.bytes(); }, E::generic("invalid sparse starting table stride")},
      {"no start pattern count", [&] { return cut(valid, after_area + 264); }, E::buffer_too_small("sparse start table patterns")},
      {"start pattern count 2^31", [] { Image i; i.start_patterns = 0x80000000; return i.bytes(); }, E::generic("sparse invalid number of patterns")},
      {"universal unanchored start beyond the limit",
       [] { Image i; i.universal_unanchored = 0x7FFFFFFF; return i.bytes(); }, E::state_id(util::StateIDError{{0x7FFFFFFF}}, "universal unanchored start")},
      {"universal anchored start beyond the limit",
       [] { Image i; i.universal_anchored = 0x7FFFFFFF; return i.bytes(); }, E::state_id(util::StateIDError{{0x7FFFFFFF}}, "universal anchored start")},
      {"start IDs cut short", [&] { return cut(valid, after_area + 276 + 47); }, E::buffer_too_small("sparse start ID table")},
      {"five per-pattern groups missing", [] { Image i; i.start_patterns = 5; return i.bytes(); }, E::buffer_too_small("sparse start ID table")},
      {"special IDs cut short", [&] { return cut(valid, after_area + 324 + 31); }, E::buffer_too_small("special states")},
      {"quit ID beyond the limit", [] { Image i; i.special[1] = 0x7FFFFFFF; return i.bytes(); }, E::state_id(util::StateIDError{{0x7FFFFFFF}}, "special quit id")},
      {"match range without a start", [] { Image i; i.special[2] = 0; return i.bytes(); }, E::generic("min_match is DEAD, but max_match is not")},
      {"max at the area's end", [] { Image i; i.special[0] = 65; i.special[6] = 65; i.special[7] = 65; return i.bytes(); },
       E::generic("max should not be greater than or equal to sparse bytes")},
      {"quit set cut short", [&] { return cut(valid, after_area + 356 + 31); }, E::buffer_too_small("byte set")},
      {"an ordinary state inside max", [] { Image i; i.special[0] = 50; return i.bytes(); }, E::generic("found sparse state tagged as special but wasn't actually special")},
      {"a lone byte after the last state", [] { Image i; i.extra_state_bytes = {1}; return i.bytes(); },
       E::buffer_too_small("state transition length")},
      {"zero transitions", [] { Image i; i.extra_state_bytes = {0, 0, 0}; return i.bytes(); }, E::generic("invalid transition length")},
      {"258 transitions", [] { Image i; i.extra_state_bytes = {2, 1}; return i.bytes(); }, E::generic("invalid transition length")},
      {"match bit outside the match range", [] { Image i; i.records[3].is_match = true; i.records[3].patterns = {0};
                                                 // The pattern count and ID add 8 bytes, which moves
                                                 // the last record from 50 to 58 and leaves the
                                                 // transition to 50 pointing into a record. The match
                                                 // bit has to be checked before the targets for this
                                                 // row to get its error.
                                                 return i.bytes(); },
       E::generic("state marked as match but not in match ID range")},
      {"no match bit inside the match range", [] { Image i; i.records[2].is_match = false; i.records[2].patterns = {};
                                                   // Without its patterns the record shrinks by 8 bytes
                                                   // and the start state moves from 35 to 27, so the
                                                   // start entries are stale too. The expected error is
                                                   // the one met first.
                                                   return i.bytes(); },
       E::generic("state in match ID range but not marked as match state")},
      {"ranges cut short", [] { Image i; i.extra_state_bytes = {2, 0, 0, 0}; return i.bytes(); }, E::buffer_too_small("sparse byte pairs")},
      {"a range backwards", [] { Image i; i.records[4].ranges[0] = {1, 0, 18}; return i.bytes(); }, E::generic("invalid input range")},
      {"next IDs cut short", [] { Image i; i.extra_state_bytes = {1, 0, 0, 0, 0, 0, 0}; return i.bytes(); },
       E::buffer_too_small("sparse trans state IDs")},
      {"next ID beyond the limit", [] { Image i; i.records[3].ranges[0].next = 0x7FFFFFFF; return i.bytes(); },
       E::state_id(util::StateIDError{{0x7FFFFFFF}}, "sparse state ID in try_state")},
      {"next ID beyond the area", [] { Image i; i.records[3].ranges[0].next = 65; return i.bytes(); },
       E::buffer_too_small("invalid sparse state ID")},
      {"pattern count cut short", [] { return match_last(8).bytes(); }, E::buffer_too_small("pattern ID length")},
      {"pattern IDs cut short", [] { return match_last(16, {0, 0}).bytes(); }, E::buffer_too_small("sparse pattern IDs")},
      {"no needle count", [] { return match_last(16).bytes(); }, E::generic("no accelerator length")},
      {"needles cut short", [] { return match_last(18, {0}, {1, 2, 3}).bytes(); }, E::buffer_too_small("sparse corrupt accelerator length")},
      {"zero patterns", [] { Image i; i.records[2].patterns = {}; return i.bytes(); }, E::generic("state marked as a match, but pattern length is zero")},
      {"pattern ID beyond the limit", [] { Image i; i.records[2].patterns = {0x7FFFFFFF}; return i.bytes(); },
       E::pattern_id(util::PatternIDError{{0x7FFFFFFF}}, "sparse pattern ID in try_state")},
      {"four needles", [] { Image i; i.records[4].needles = {1, 2, 3, 4}; return i.bytes(); }, E::generic("sparse invalid accelerator length")},
      {"no needles in the accelerated range",
       [] { Image i; i.special[4] = 35; i.special[5] = 35; return i.bytes(); }, E::generic("got no accelerators in state, but in accelerator ID range")},
      {"needles outside the accelerated range", [] { Image i; i.records[3].needles = {'a'}; return i.bytes(); },
       E::generic("got accelerators in state, but not in accelerator ID range")},
      {"an end-of-input transition to quit", [] { Image i; i.records[4].eoi_next = 9; return i.bytes(); }, E::generic("state with EOI transition to quit state is illegal")},
      {"a transition into a record", [] { Image i; i.records[4].ranges[0].next = 20; return i.bytes(); }, E::generic("found transition that points to a non-existent state")},
      {"one state more than recorded", [] { Image i; i.state_len = 6; return i.bytes(); }, E::generic("mismatching sparse state length")},
      {"a start entry into a record", [] { Image i; i.start_ids[7] = 20; return i.bytes(); }, E::generic("found invalid starting state ID")},
      {"a match state as start", [] { Image i; i.start_ids[3] = 18; return i.bytes(); }, E::generic("start states cannot be match states")},
  };
  for (const LoaderRow& row : rows) {
    // Unaligned, in an allocation ending with the bytes: a read past them or
    // an aligned load shows under the sanitizers.
    const AlignedBytes bytes(row.bytes(), 1);
    const sparse::LoadResult loaded = sparse::DFA::from_bytes(bytes.span());
    // Reports and goes on to the next row, because there is no error to read from a successful
    // load and one bad row should not hide the others.
    if (loaded.ok()) {
      ADD_FAILURE() << row.name << ": loaded, expected an error";
      continue;
    }
    EXPECT_EQ(loaded.error(), row.expected)
        << row.name << ": expected " << row.expected.debug() << ", got " << loaded.error().debug();
  }
}

// Searches from `start` to the end of the haystack. The bytes before `start` stay in the input, so
// the one just before it still takes part in choosing the start state. This is the plain search,
// without the UTF-8 retry.
std::string find(const sparse::DFA& dfa, std::string_view haystack, std::size_t start = 0,
                 AnchoredMode mode = AnchoredMode::no()) {
  SearchInput input(haystack);
  input.set_span({start, haystack.size()});
  input.set_anchored(mode);
  return show(sparse::find_fwd_static(dfa, input));
}

TEST(SparseLoader, AValidImageDecodesAsWritten) {
  Image image;
  image.universal_unanchored = 12345;  // checked only against the limit, never used
  // Element 16, bit 0 is byte 16 * 8 + 0 = 128, or 0x80.
  image.quit[16] = 1;                  // byte 0x80 alone
  std::vector<std::uint8_t> bytes = image.bytes();
  const std::size_t len = bytes.size();
  EXPECT_EQ(len, 36u + 268 + 65 + 276 + 48 + 32 + 32);
  // Added after `len` is taken, so a loader that counted them would give 762 instead of 757.
  bytes.insert(bytes.end(), 5, 0xEE);
  const AlignedBytes held(bytes, 3);
  const sparse::LoadResult loaded = sparse::DFA::from_bytes(held.span());
  ASSERT_TRUE(loaded.ok()) << loaded.error().debug();
  EXPECT_EQ(loaded.value().second, len) << "trailing bytes are not counted";
  const sparse::DFA& dfa = loaded.value().first;
  EXPECT_EQ(dfa.state_len(), 5u);
  EXPECT_EQ(dfa.stored_universal_start_unanchored(), StateID::new_unchecked(12345));
  EXPECT_EQ(dfa.universal_start_unanchored(), std::nullopt);
  for (unsigned b = 0; b < 256; ++b) {
    EXPECT_EQ(dfa.quitset().contains(static_cast<std::uint8_t>(b)), b == 0x80) << "quit byte " << b;
  }

  const StateID dead = StateID::zero();
  const StateID start = StateID::new_unchecked(35);
  const StateID other = StateID::new_unchecked(50);
  const StateID match = StateID::new_unchecked(18);
  // One transition: only the end of input; every byte leads to the dead state.
  EXPECT_EQ(dfa.next_state(match, 'a'), dead);
  // The record's end-of-input transition was left at its default, the dead state.
  EXPECT_EQ(dfa.next_eoi_state(match), dead);
  // A class in no range leads to the dead state.
  EXPECT_EQ(dfa.next_state(start, 'a'), other);
  EXPECT_EQ(dfa.next_state(start, 'b'), dead);
  EXPECT_EQ(dfa.next_eoi_state(start), dead);
  EXPECT_EQ(dfa.next_state(other, 'b'), match);
  EXPECT_EQ(dfa.next_eoi_state(other), match);
  // The image has a single pattern, the case in which `match_pattern` gives pattern 0.
  EXPECT_EQ(dfa.match_pattern(match, 0), PatternID::zero());
  EXPECT_TRUE(dfa.accelerator(start).empty());

  // 'a' leads from 35 to 50 and 'x' from 50 to the match state at 18. The match is seen only after
  // 'x' is read, yet it ends at 1, before that byte.
  EXPECT_EQ(find(dfa, "ax"), "p0 at 1");
  // Here the end-of-input transition from 50 takes the place of the extra byte, and the offset is
  // the same.
  EXPECT_EQ(find(dfa, "a"), "p0 at 1");
  EXPECT_EQ(find(dfa, "b"), "none");
  // The search begins at 1, but the byte before it, at 0, is a quit byte, so choosing the start
  // state already fails and the error names offset 0. The literal is split because "\x80a" would
  // be read as one longer hex escape.
  EXPECT_EQ(find(dfa, "\x80" "a", 1), "error " + util::MatchError::quit(0x80, 0).debug());
  // The table holds no per-pattern groups, so asking for a pattern is an error, not a search
  // without a match.
  EXPECT_EQ(find(dfa, "a", 0, AnchoredMode::pattern(PatternID::zero())),
            "error " + util::MatchError::unsupported_anchored(AnchoredMode::pattern(PatternID::zero())).debug());
}

TEST(SparseLoader, StartTablesSelectAsTheDenseOnes) {
  // Two per-pattern groups: 24 entries; pattern 0 starts at the start state,
  // pattern 1 in the dead state, a pattern beyond the count too.
  Image image;
  image.start_patterns = 2;
  image.start_ids.assign(24, 35);
  // Pattern p's group starts at entry 12 + 6p, so pattern 1 has entries 18 to 23.
  for (std::size_t k = 18; k < 24; ++k) image.start_ids[k] = 0;
  image.start_kind = 2;  // anchored only
  const AlignedBytes bytes(image.bytes(), 2);
  const sparse::LoadResult loaded = sparse::DFA::from_bytes(bytes.span());
  ASSERT_TRUE(loaded.ok()) << loaded.error().debug();
  const sparse::DFA& dfa = loaded.value().first;
  EXPECT_EQ(dfa.start_table_len(), 24u);
  EXPECT_EQ(dfa.start_pattern_len(), 2u);
  EXPECT_EQ(find(dfa, "ab", 0, AnchoredMode::yes()), "p0 at 1");
  EXPECT_EQ(find(dfa, "ab", 0, AnchoredMode::pattern(PatternID::zero())), "p0 at 1");
  EXPECT_EQ(find(dfa, "ab", 0, AnchoredMode::pattern(PatternID::new_unchecked(1))), "none");
  // Pattern 2 has no group, but since per-pattern groups are stored the answer is no match.
  // Without such groups the same request is an error.
  EXPECT_EQ(find(dfa, "ab", 0, AnchoredMode::pattern(PatternID::new_unchecked(2))), "none");
  // The start kind allows only anchored searches, so the unanchored one is refused although its
  // table entries hold a valid start state.
  EXPECT_EQ(find(dfa, "ab"), "error " + util::MatchError::unsupported_anchored(AnchoredMode::no()).debug());
}

TEST(SparseLoader, EveryCutOfAWrittenDFAFailsInsideItsBytes) {
  // A DFA with match, accelerated and start states, written and cut at
  // every length: both loaders refuse each prefix, and the sanitizers see
  // that neither reads past it (the storage ends where the prefix does).
  std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(testing::hirs_of({"/\\*[^*]*\\*"}), false, '\n', true);
  ASSERT_TRUE(nfa);
  dense::Config config;
  config.set_accelerate(true);
  std::optional<dense::DFA> owned = build_dense(*nfa, config);
  ASSERT_TRUE(owned);
  const std::vector<std::uint8_t> whole = testing::write_sparse(*owned);
  // Stops before the full length, which must load and is tried separately below.
  for (std::size_t len = 0; len < whole.size(); ++len) {
    // `len % 4` varies the alignment along with the length, so fields are also read from odd
    // addresses.
    const AlignedBytes cut(std::span<const std::uint8_t>(whole).first(len), len % 4);
    EXPECT_FALSE(sparse::DFA::from_bytes_unchecked(cut.span()).ok()) << "unchecked, cut at " << len;
    EXPECT_FALSE(sparse::DFA::from_bytes(cut.span()).ok()) << "cut at " << len;
  }
  const AlignedBytes full(whole, 1);
  const sparse::LoadResult loaded = sparse::DFA::from_bytes(full.span());
  ASSERT_TRUE(loaded.ok()) << loaded.error().debug();
  // The comment opens at 2 and its second '*' is at 7, so the match ends at 8, before the final
  // '/'.
  EXPECT_EQ(find(loaded.value().first, "a /* b */"), "p0 at 8");
  // Confirms that the written form has accelerated states; otherwise none of the cuts above would
  // have gone through a record with needles.
  EXPECT_GT(loaded.value().first.special().max_accel.as_usize(), 0u) << "the DFA has accelerated states";
}

// ---- Round trips ----

struct RoundTripCounts {
  // Counts searches compared and, among them, those where the dense DFA found a match, summed over
  // all rounds for the final check.
  std::size_t compared = 0;
  std::size_t matched = 0;
};

// Builds one pattern set, loads its sparse form and compares it with the dense DFA on three
// haystacks. Sets that fail to build are skipped without a failure. An ASSERT here leaves only
// this function, so the caller has to test for a fatal failure itself.
void round_trip(const std::vector<syntax::hir::Hir>& hirs, bool utf8, std::uint8_t terminator,
                const dense::Config& config, nfa::testing::RandomPatterns& random, RoundTripCounts& counts) {
  std::string where = "\npatterns:";
  for (const syntax::hir::Hir& h : hirs) where += " " + syntax::hir::debug(h);
  where += utf8 ? " (UTF-8)" : " (bytes)";
  std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(hirs, false, terminator, utf8);
  if (!nfa) return;
  std::optional<dense::DFA> owned = build_dense(*nfa, config);
  if (!owned) return;

  std::vector<std::uint8_t> bytes = testing::write_sparse(*owned);
  const std::size_t written = bytes.size();
  // Must come after `written` is taken, because the loader has to report the length without these
  // bytes.
  bytes.insert(bytes.end(), {0xAB, 0xCD, 0xEF});
  const AlignedBytes held(bytes, written % 4);
  sparse::LoadResult loaded = sparse::DFA::from_bytes(held.span());
  ASSERT_TRUE(loaded.ok()) << loaded.error().debug() << where;
  ASSERT_EQ(loaded.value().second, written) << "bytes read" << where;
  const sparse::DFA& dfa = loaded.value().first;
  ASSERT_EQ(dfa.state_len(), owned->state_len()) << where;
  ASSERT_EQ(dfa.flags(), owned->flags()) << where;
  ASSERT_EQ(dfa.quitset(), owned->quitset()) << where;

  const std::size_t patterns = nfa->pattern_len();
  for (int h = 0; h < 3; ++h) {
    const std::string haystack = random.haystack(10);
    for (std::size_t start = 0; start <= haystack.size(); ++start) {
      // Takes every span, empty ones included: a haystack of 10 bytes has 11 * 12 / 2 = 66 of
      // them. Bytes outside the span remain in the haystack.
      for (std::size_t end = start; end <= haystack.size(); ++end) {
        // Mode 0 is unanchored, 1 anchored, and 2 onwards pattern `mode - 2`. With two patterns
        // the modes run from 0 to 4, so the last asks for pattern 2, one past the end, and both
        // searches must treat it alike.
        for (std::size_t mode = 0; mode < patterns + 3; ++mode) {
          for (bool earliest : {false, true}) {
            SearchInput input(haystack);
            input.set_span({start, end});
            input.set_earliest(earliest);
            if (mode == 1) input.set_anchored(AnchoredMode::yes());
            if (mode >= 2) input.set_anchored(AnchoredMode::pattern(PatternID::new_unchecked(mode - 2)));
            const auto want = dense::find_fwd_checked(*owned, input);
            const auto got = sparse::find_fwd_static_checked(dfa, input);
            // Errors are compared too, so a refused mode or a quit byte must give the same details
            // on both sides.
            ASSERT_EQ(show(got), show(want))
                << where << "\nhaystack: " << nfa::testing::hex(haystack) << "\ninput: " << input.debug();
            ++counts.compared;
            if (want.ok() && want.value()) ++counts.matched;
          }
        }
      }
    }
  }
}

TEST(SparseRoundTrip, SearchesEqualTheOwnedDenseDFA) {
  // The fixed seed lets a failing round come up again when the same binary is run again.
  nfa::testing::RandomPatterns random(0x5ba25e);
  RoundTripCounts counts;
  for (int round = 0; round < 250; ++round) {
    std::vector<syntax::hir::Hir> hirs;
    const std::uint32_t count = 1 + random.below(3);
    for (std::uint32_t i = 0; i < count; ++i) hirs.push_back(random.pattern(3));
    dense::Config config;
    config.set_starts_for_each_pattern(random.below(2) == 0)
        .set_specialize_start_states(random.below(2) == 0)
        .set_accelerate(random.below(4) != 0)
        .set_byte_classes(random.below(4) != 0)
        .set_minimize(random.below(4) == 0);
    // Leaves one kind of start unsupported in some rounds, so the comparison also covers searches
    // that end in an error.
    if (random.below(4) == 0) config.set_starts(random.below(2) == 0 ? StartSupport::Anchored : StartSupport::Unanchored);
    if (random.below(5) == 0) config.set_match_kind(util::MatchKind::All);
    round_trip(hirs, random.below(3) != 0, random.below(4) == 0 ? 'a' : '\n', config, random, counts);
    // Stops at the first mismatch, as later rounds would only bury its message.
    if (HasFatalFailure()) return;
  }
  // Guards against an empty success: if most sets were skipped, or hardly any search matched, the
  // comparisons would pass while proving little.
  EXPECT_GT(counts.compared, 50000u);
  EXPECT_GT(counts.matched, 10000u);
}

}  // namespace
}  // namespace zk::regex::dfa
