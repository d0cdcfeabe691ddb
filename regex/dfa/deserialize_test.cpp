// The shared loader pieces held to hand-made buffers: each parser's checks
// in their order with their exact kinds, fields and messages, the byte
// reader's bounds, the checked arithmetic, and the error's debug form.
#include "regex/dfa/deserialize.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "regex/dfa/testing/byte_writer.h"

namespace zk::regex::dfa {
namespace {

using Kind = DeserializeError::Kind;
using testing::AlignedBytes;
using testing::ByteWriter;
using util::StateID;

// Every row pairs a factory call with the exact text it must print. Numbers go in as hex but are
// printed in decimal, so 0xFEFF becomes 65279 and 0xFFFE0000 becomes 4294836224. The two ID kinds
// also nest the inner index error with the attempted value, ahead of the what field.
TEST(DeserializeError, DebugFormNamesEveryKindAndItsFields) {
  struct Row {
    DeserializeError error;
    const char* debug;
  };
  const Row rows[] = {
      {DeserializeError::generic("invalid pattern ID"), R"(DeserializeError(Generic { msg: "invalid pattern ID" }))"},
      {DeserializeError::buffer_too_small("version"), R"(DeserializeError(BufferTooSmall { what: "version" }))"},
      {DeserializeError::invalid_usize("state length"), R"(DeserializeError(InvalidUsize { what: "state length" }))"},
      {DeserializeError::version_mismatch(2, 1), "DeserializeError(VersionMismatch { expected: 2, found: 1 })"},
      {DeserializeError::endian_mismatch(0xFEFF, 0xFFFE0000),
       "DeserializeError(EndianMismatch { expected: 65279, found: 4294836224 })"},
      {DeserializeError::alignment_mismatch(4, 4097),
       "DeserializeError(AlignmentMismatch { alignment: 4, address: 4097 })"},
      {DeserializeError::label_mismatch("vexmata-dfa-dense"),
       R"(DeserializeError(LabelMismatch { expected: "vexmata-dfa-dense" }))"},
      {DeserializeError::arithmetic_overflow("dense table state byte length"),
       R"(DeserializeError(ArithmeticOverflow { what: "dense table state byte length" }))"},
      {DeserializeError::pattern_id(util::PatternIDError{{0x7FFFFFFF}}, "sparse pattern ID in try_state"),
       R"(DeserializeError(PatternID { err: PatternIDError(SmallIndexError { attempted: 2147483647 }), what: "sparse pattern ID in try_state" }))"},
      {DeserializeError::state_id(util::StateIDError{{0xFFFFFFFE}}, "special max id"),
       R"(DeserializeError(StateID { err: StateIDError(SmallIndexError { attempted: 4294967294 }), what: "special max id" }))"},
  };
  // The whole string is compared, so a change to field names, order, quoting or spacing breaks
  // this test.
  for (const Row& row : rows) EXPECT_EQ(row.error.debug(), row.debug);
}

// One six-byte buffer is used up step by step, so each check depends on where the previous read
// left the cursor: four bytes taken, two refusals that leave it at 4, then the last two bytes.
TEST(ByteReader, ReadsWordsLittleEndianAndRefusesShortReads) {
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB};
  ByteReader reader(bytes);
  auto word = reader.u32("first");
  ASSERT_TRUE(word.ok());
  EXPECT_EQ(word.value(), 0x04030201u);
  // Only 0xAA and 0xBB are left, two bytes short of a word, so the read is refused and the error
  // carries the name passed in.
  auto second = reader.u32("second");
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), DeserializeError::buffer_too_small("second"));
  EXPECT_EQ(reader.position(), 4u) << "a refused read must not move the cursor";
  // The largest possible length catches a bounds check written as position plus length: 4 plus the
  // maximum wraps round to 3, which would look as if it fitted in six bytes. The length has to be
  // compared with what remains.
  auto huge = reader.take(~std::size_t{0}, "huge");
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().text(), "huge");
  // This read succeeds only if both refused reads left the cursor at 4. It takes exactly what
  // remains, so a length equal to the rest is allowed.
  auto tail = reader.take(2, "tail");
  ASSERT_TRUE(tail.ok());
  EXPECT_EQ(tail.value()[1], 0xBB);
  EXPECT_TRUE(reader.rest().empty());
}

// The third argument of each helper comes back in the error, which is how a caller's message tells
// which computation overflowed.
TEST(CheckedArithmetic, OverflowNamesTheComputation) {
  EXPECT_EQ(checked_mul(3, 4, "x").value(), 12u);
  // Half the maximum plus one is the smallest value whose double no longer fits. With a 64-bit
  // size_t that is 2^63, and doubling it would wrap to 0.
  auto mul = checked_mul(~std::size_t{0} / 2 + 1, 2, "dense table state byte length");
  ASSERT_FALSE(mul.ok());
  EXPECT_EQ(mul.error(), DeserializeError::arithmetic_overflow("dense table state byte length"));
  // The maximum plus one would wrap to 0, the smallest possible overflow for an addition.
  auto add = checked_add(~std::size_t{0}, 1, "next state ID offset");
  ASSERT_FALSE(add.ok());
  EXPECT_EQ(add.error().kind(), Kind::ArithmeticOverflow);
  // The largest 32-bit word must convert unchanged, without sign extension or an error, where
  // size_t has at least 32 bits.
  EXPECT_EQ(to_usize(0xFFFFFFFF, "n").value(), 0xFFFFFFFFu);
}

// Loaded words are four bytes wide, so a buffer may start only at a multiple of four. Padding is
// counted separately, as the run of leading NUL bytes before the label.
TEST(Alignment, PaddingAndMisalignedStarts) {
  const std::vector<std::uint8_t> bytes(16, 0);
  // Eight offsets cover two full periods of the four-byte rule: 0 and 4 pass, while 1, 2, 3, 5, 6
  // and 7 are refused.
  for (std::size_t misalign = 0; misalign < 8; ++misalign) {
    const AlignedBytes aligned(bytes, misalign);
    const platform::Result<void, DeserializeError> checked = check_alignment(aligned.span());
    if (misalign % 4 == 0) {
      EXPECT_TRUE(checked.ok()) << misalign;
    } else {
      ASSERT_FALSE(checked.ok()) << misalign;
      EXPECT_EQ(checked.error().kind(), Kind::AlignmentMismatch);
      EXPECT_EQ(checked.error().alignment(), 4u);
      // The error must report the real address of the first byte, so the expected value is taken
      // from the same span that was checked.
      EXPECT_EQ(checked.error().address(), reinterpret_cast<std::uintptr_t>(aligned.span().data()));
    }
  }
  // All sixteen bytes are zero, yet the count stops at 7.
  EXPECT_EQ(skip_initial_padding(bytes), 7u) << "at most seven NUL bytes are padding";
  // Here the count ends at the first byte that is not NUL, giving 3, well before the limit of
  // seven is reached.
  const std::vector<std::uint8_t> three = {0, 0, 0, 'v'};
  EXPECT_EQ(skip_initial_padding(three), 3u);
  EXPECT_EQ(skip_initial_padding({}), 0u);
}

// One header case: the bytes and the error, or none for success.
struct HeaderRow {
  const char* name;
  std::vector<std::uint8_t> bytes;
  // When this is empty the row must parse, and the loop then checks the flags and the cursor
  // instead of an error.
  std::optional<DeserializeError> error;
};

// Builds a full valid 36-byte header and lets the caller overwrite parts of it. The label has 17
// characters plus a NUL and is padded to 20, so the endianness mark sits at 20, the version at 24,
// the unused word at 28 and the flags at 32. An empty edit leaves the header valid.
std::vector<std::uint8_t> header_bytes(std::function<void(ByteWriter&)> edit = {}) {
  ByteWriter w;
  w.header("vexmata-dfa-dense", 0b101);
  if (edit) edit(w);
  return w.bytes();
}

// Cuts the valid header to its first len bytes. Keep len at 36 or below, since resize would fill a
// longer buffer with zeros instead of cutting it.
std::vector<std::uint8_t> header_prefix(std::size_t len) {
  std::vector<std::uint8_t> bytes = header_bytes();
  bytes.resize(len);
  return bytes;
}

// The rows follow the order of the parser: find the NUL, size the label field, compare the label,
// then read the endianness mark, version, unused word and flags. Each bad row is sound up to the
// step it aims at, so the error shows which check fired.
TEST(ReadHeader, ChecksInOrder) {
  std::vector<std::uint8_t> no_nul(300, 'x');
  // The NUL lands at index 256, just outside the first 256 bytes, so the search must give up
  // before it and report the same error as for no NUL at all.
  std::vector<std::uint8_t> late_nul(256, 'x');
  late_nul.push_back(0);
  const std::string label = "vexmata-dfa-dense";
  std::vector<std::uint8_t> short_label(label.begin(), label.end());
  short_label.push_back(0);  // 18 bytes; the field needs 20
  ByteWriter sparse;
  sparse.header("vexmata-dfa-sparse");
  // Four zero bytes form a well-sized label field holding an empty string. The size check passes
  // and the comparison with the expected label is what fails.
  ByteWriter empty_label;
  empty_label.u32(0).u32(0xFEFF);
  const std::vector<HeaderRow> rows = {
      {"valid", header_bytes(), std::nullopt},
      {"no NUL at all", no_nul,
       DeserializeError::generic("could not find NUL terminated label at start of serialized object")},
      {"NUL only after 256 bytes", late_nul,
       DeserializeError::generic("could not find NUL terminated label at start of serialized object")},
      {"empty input", {}, DeserializeError::generic("could not find NUL terminated label at start of serialized object")},
      {"label field cut short", short_label,
       DeserializeError::generic("could not find properly sized label at start of serialized object")},
      {"the other form's label", sparse.bytes(), DeserializeError::label_mismatch("vexmata-dfa-dense")},
      {"empty label", empty_label.bytes(), DeserializeError::label_mismatch("vexmata-dfa-dense")},
      {"other byte order", header_bytes([](ByteWriter& w) { w.put_u32(20, 0xFFFE0000); }),
       DeserializeError::endian_mismatch(0xFEFF, 0xFFFE0000)},
      {"version 1", header_bytes([](ByteWriter& w) { w.put_u32(24, 1); }), DeserializeError::version_mismatch(2, 1)},
      {"no endianness mark", header_prefix(22),
       DeserializeError::buffer_too_small("endianness check")},
      {"no version", header_prefix(24),
       DeserializeError::buffer_too_small("version")},
      {"no unused word", header_prefix(31),
       DeserializeError::buffer_too_small("unused space")},
      {"no flag bitset", header_prefix(32),
       DeserializeError::buffer_too_small("flag bitset")},
  };
  // Each row gets its own reader, so a failure that stops halfway through a header can't shift the
  // cursor for the next row.
  for (const HeaderRow& row : rows) {
    ByteReader reader(row.bytes);
    const DeserializeResult<Flags> flags = read_header(reader, "vexmata-dfa-dense");
    if (!row.error) {
      ASSERT_TRUE(flags.ok()) << row.name << ": " << flags.error().debug();
      // The header was written with 0b101, so bits 0 and 2 are set and bit 1 is clear, giving
      // true, false, true.
      EXPECT_EQ(flags.value(), (Flags{true, false, true})) << row.name;
      // Twenty bytes of padded label plus four words of four bytes make 36. The next parser starts
      // from this position.
      EXPECT_EQ(reader.position(), 36u) << row.name;
      continue;
    }
    ASSERT_FALSE(flags.ok()) << row.name << ": expected " << row.error->debug();
    EXPECT_EQ(flags.error(), *row.error) << row.name << ": got " << flags.error().debug();
  }
}

TEST(ReadHeader, IgnoresUnknownFlagBits) {
  ByteWriter w;
  // The low bits of 0xFFFFFFFA are 1010, so of the three known flags only bit 1 is set. Bit 3 and
  // everything above are set too, and must change nothing.
  w.header("vexmata-dfa-sparse", 0xFFFFFFFA);
  ByteReader reader(w.bytes());
  const DeserializeResult<Flags> flags = read_header(reader, "vexmata-dfa-sparse");
  ASSERT_TRUE(flags.ok());
  EXPECT_EQ(flags.value(), (Flags{false, true, false}));
}

// The class of byte 255 fixes the alphabet: 3 there means classes 0 to 3 plus one for end of
// input, a length of 5. Any entry from 0 to 4 is accepted and 5 is the first one refused.
TEST(ReadByteClasses, AlphabetBoundAndLength) {
  std::vector<std::uint8_t> map(256, 0);
  map[255] = 3;
  map[7] = 4;  // the end-of-input class: still inside the alphabet
  {
    ByteReader reader(map);
    auto classes = read_byte_classes(reader);
    ASSERT_TRUE(classes.ok());
    EXPECT_EQ(classes.value().alphabet_len(), 5u);
    EXPECT_EQ(classes.value().get(7), 4);
  }
  // Equal to the alphabet length of 5, so one past the last valid class, 4.
  map[9] = 5;
  {
    ByteReader reader(map);
    auto classes = read_byte_classes(reader);
    ASSERT_FALSE(classes.ok());
    EXPECT_EQ(classes.error(), DeserializeError::generic("found equivalence class greater than alphabet len"));
  }
  // The map still holds the bad class at index 9, but it is now 255 bytes long. The expected error
  // shows that the length is checked before the classes.
  map.pop_back();
  ByteReader reader(map);
  auto classes = read_byte_classes(reader);
  ASSERT_FALSE(classes.ok());
  EXPECT_EQ(classes.error(), DeserializeError::buffer_too_small("byte class map"));
}

// A start table with `patterns` as its count word and `entries` IDs.
std::vector<std::uint8_t> start_table(std::uint32_t patterns, std::size_t entries,
                                      std::function<void(ByteWriter&)> edit = {}) {
  // The layout is the support word at 0, the byte map from 4 to 259, the stride at 260, the
  // pattern count at 264, the universal unanchored start at 268, the anchored one at 272 and the
  // IDs from 276. The tests below patch and cut at these offsets, so they must move together with
  // this function.
  ByteWriter w;
  w.u32(0);
  for (unsigned b = 0; b < 256; ++b) w.u8(b == '\n' ? 3 : (b == 'a' ? 1 : 0));
  // The stride is 6, one slot per start kind. The word 0xFFFFFFFF stands for an absent unanchored
  // start, while the anchored start is state 8.
  w.u32(6).u32(patterns).u32(0xFFFFFFFF).u32(8);
  for (std::size_t i = 0; i < entries; ++i) w.u32(static_cast<std::uint32_t>(4 * i));
  if (edit) edit(w);
  return w.bytes();
}

TEST(ReadStartTable, EntriesPerPatternCount) {
  // Twelve entries, two groups of six, are always there, and each pattern adds six more: 2
  // patterns give 12 + 12 = 24. The count 0xFFFFFFFF means that there are no per-pattern starts,
  // which must stay distinct from a count of 0, though both need 12 entries.
  for (const auto& [patterns, entries] : {std::pair<std::uint32_t, std::size_t>{0xFFFFFFFF, 12}, {2, 24}, {0, 12}}) {
    const std::vector<std::uint8_t> bytes = start_table(patterns, entries);
    ByteReader reader(bytes);
    auto parts = read_start_table(reader, StartTableNames::dense());
    ASSERT_TRUE(parts.ok()) << parts.error().debug();
    EXPECT_EQ(parts.value().len(), entries);
    // Entry i holds 4 * i, so the last one is 44 for twelve entries and 92 for twenty-four. A
    // table read from the wrong offset or cut short would show here.
    EXPECT_EQ(parts.value().get(entries - 1), 4 * (entries - 1));
    EXPECT_EQ(parts.value().pattern_len, patterns == 0xFFFFFFFF ? std::nullopt : std::optional<std::size_t>(patterns));
    EXPECT_FALSE(parts.value().universal_unanchored);
    EXPECT_EQ(parts.value().universal_anchored, StateID::new_unchecked(8));
    EXPECT_EQ(parts.value().map.get('\n'), StartKind::LineLF);
    EXPECT_EQ(parts.value().map.get('a'), StartKind::WordByte);
    EXPECT_EQ(reader.position(), bytes.size());
  }
}

// Rows go through the fields in file order, each one first cut short and then, where it has a
// rule, given a bad value. The sparse flag changes only the names passed in, and so the wording of
// some messages.
TEST(ReadStartTable, ChecksInOrder) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool sparse;
    DeserializeError error;
  };
  // The returned function runs after this call has ended, so it captures offset and word by value.
  const auto put = [](std::size_t offset, std::uint32_t word) {
    return [=](ByteWriter& w) { w.put_u32(offset, word); };
  };
  const auto cut = [](std::vector<std::uint8_t> bytes, std::size_t len) {
    bytes.resize(len);
    return bytes;
  };
  std::vector<std::uint8_t> bad_map = start_table(0xFFFFFFFF, 12);
  // The byte map starts at offset 4, so this sets the entry of byte 200. Kinds run from 0 to 5,
  // which makes 6 the first invalid one.
  bad_map[4 + 200] = 6;
  const std::vector<Row> rows = {
      {"no support word", {1, 2}, false, DeserializeError::buffer_too_small("start kind bytes")},
      {"support 3", start_table(0xFFFFFFFF, 12, put(0, 3)), false, DeserializeError::generic("unrecognized start kind")},
      {"short byte map", cut(start_table(0xFFFFFFFF, 12), 100), false,
       DeserializeError::buffer_too_small("start byte map")},
      {"start kind 6", bad_map, false, DeserializeError::generic("found invalid starting configuration")},
      {"no stride", cut(start_table(0xFFFFFFFF, 12), 262), false,
       DeserializeError::buffer_too_small("start table stride")},
      {"stride 7", start_table(0xFFFFFFFF, 12, put(260, 7)), false,
       DeserializeError::generic("invalid starting table stride")},
      {"sparse stride 7", start_table(0xFFFFFFFF, 12, put(260, 7)), true,
       DeserializeError::generic("invalid sparse starting table stride")},
      {"no pattern count", cut(start_table(0xFFFFFFFF, 12), 264), true,
       DeserializeError::buffer_too_small("sparse start table patterns")},
      {"pattern count 2^31", start_table(0x80000000, 12), false, DeserializeError::generic("invalid number of patterns")},
      {"sparse pattern count 2^31", start_table(0x80000000, 12), true,
       DeserializeError::generic("sparse invalid number of patterns")},
      {"no unanchored start", cut(start_table(0xFFFFFFFF, 12), 270), false,
       DeserializeError::buffer_too_small("universal unanchored start")},
      {"unanchored start too big", start_table(0xFFFFFFFF, 12, put(268, 0x7FFFFFFF)), false,
       DeserializeError::state_id(util::StateIDError{{0x7FFFFFFF}}, "universal unanchored start")},
      {"no anchored start", cut(start_table(0xFFFFFFFF, 12), 272), false,
       DeserializeError::buffer_too_small("universal anchored start")},
      {"anchored start too big", start_table(0xFFFFFFFF, 12, put(272, 0xFFFFFFFE)), false,
       DeserializeError::state_id(util::StateIDError{{0xFFFFFFFE}}, "universal anchored start")},
      {"entries cut short", start_table(0xFFFFFFFF, 11), false, DeserializeError::buffer_too_small("start ID table")},
      {"per-pattern entries missing", start_table(1, 12), true,
       DeserializeError::buffer_too_small("sparse start ID table")},
      {"huge pattern count", start_table(0x7FFFFFFF, 12), false, DeserializeError::buffer_too_small("start ID table")},
  };
  // The largest count that passes the pattern check, 0x7FFFFFFF, asks for 12 + 6 * 2147483647 IDs.
  // It must end in the too-small error, not in a wrapped size that seems to fit.
  for (const Row& row : rows) {
    ByteReader reader(row.bytes);
    auto parts = read_start_table(reader, row.sparse ? StartTableNames::sparse() : StartTableNames::dense());
    ASSERT_FALSE(parts.ok()) << row.name << ": expected " << row.error.debug();
    EXPECT_EQ(parts.error(), row.error) << row.name << ": got " << parts.error().debug();
  }
}

std::vector<std::uint8_t> special_bytes(std::array<std::uint32_t, 8> ids) {
  ByteWriter w;
  for (std::uint32_t id : ids) w.u32(id);
  return w.bytes();
}

// Every ID is checked against the limit before any rule between them. The row with 0xFFFFFFFF as
// max match also has a dead min match, yet it must report the ID error.
TEST(ReadSpecial, IdLimitThenRangeRules) {
  struct Row {
    std::array<std::uint32_t, 8> ids;  // max, quit, min/max match, min/max accel, min/max start
    std::optional<DeserializeError> error;
  };
  const auto id_error = [](std::uint32_t id, std::string_view what) {
    return DeserializeError::state_id(util::StateIDError{{id}}, what);
  };
  // In the first row match 16 to 24, accel 24 to 32 and start 32 to 40 share end points, which is
  // allowed. A pair of zeros is an absent range. In the range rows, quit 8 is refused with min
  // match 8, so equality already fails there, and max match 24 is refused with max 16.
  const std::vector<Row> rows = {
      {{40, 8, 16, 24, 24, 32, 32, 40}, std::nullopt},
      {{8, 8, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {{0x7FFFFFFF, 8, 0, 0, 0, 0, 0, 0}, id_error(0x7FFFFFFF, "special max id")},
      {{8, 0x80000000, 0, 0, 0, 0, 0, 0}, id_error(0x80000000, "special quit id")},
      {{8, 8, 0xFFFFFFFF, 0, 0, 0, 0, 0}, id_error(0xFFFFFFFF, "special min match id")},
      {{8, 8, 0, 0xFFFFFFFF, 0, 0, 0, 0}, id_error(0xFFFFFFFF, "special max match id")},
      {{8, 8, 0, 0, 0xFFFFFFFF, 0, 0, 0}, id_error(0xFFFFFFFF, "special min accel id")},
      {{8, 8, 0, 0, 0, 0xFFFFFFFF, 0, 0}, id_error(0xFFFFFFFF, "special max accel id")},
      {{8, 8, 0, 0, 0, 0, 0xFFFFFFFF, 0}, id_error(0xFFFFFFFF, "special min start id")},
      {{8, 8, 0, 0, 0, 0, 0, 0xFFFFFFFF}, id_error(0xFFFFFFFF, "special max start id")},
      {{16, 8, 0, 16, 0, 0, 0, 0}, DeserializeError::generic("min_match is DEAD, but max_match is not")},
      {{16, 8, 24, 16, 0, 0, 0, 0}, DeserializeError::generic("min_match should not be greater than max_match")},
      {{16, 8, 8, 16, 0, 0, 0, 0}, DeserializeError::generic("quit_id should not be greater than min_match")},
      {{24, 8, 16, 24, 0, 0, 12, 12}, DeserializeError::generic("min_match should not be greater than min_start")},
      {{16, 8, 16, 24, 0, 0, 0, 0}, DeserializeError::generic("max_match should not be greater than max")},
  };
  for (const Row& row : rows) {
    const std::vector<std::uint8_t> bytes = special_bytes(row.ids);
    ByteReader reader(bytes);
    auto special = read_special(reader);
    if (!row.error) {
      ASSERT_TRUE(special.ok()) << special.error().debug();
      EXPECT_EQ(special.value().max_start, StateID::new_unchecked(row.ids[7]));
      continue;
    }
    ASSERT_FALSE(special.ok()) << "expected " << row.error->debug();
    EXPECT_EQ(special.error(), *row.error) << "got " << special.error().debug();
  }
  // Eight words need 32 bytes. One byte less is reported as the whole block being too small, not
  // as a single missing ID.
  const std::vector<std::uint8_t> short_bytes(31, 0);
  ByteReader reader(short_bytes);
  auto special = read_special(reader);
  ASSERT_FALSE(special.ok());
  EXPECT_EQ(special.error(), DeserializeError::buffer_too_small("special states"));
}

// A byte's place in the set is 8 times the index in the buffer plus the bit number. Index 16 bit 0
// gives 128, the first byte of the second half, index 1 bit 2 gives 10, and index 31 bit 7 gives
// 255.
TEST(ReadQuitset, TwoLittleEndianHalves) {
  std::vector<std::uint8_t> bytes(32, 0);
  bytes[16] = 0x01;  // byte 0x80
  {
    ByteReader reader(bytes);
    auto set = read_quitset(reader);
    ASSERT_TRUE(set.ok());
    util::ByteSet expected;
    expected.add(0x80);
    EXPECT_EQ(set.value(), expected) << set.value().debug();
  }
  bytes[16] = 0;
  bytes[1] = 0x04;   // byte 10
  bytes[31] = 0x80;  // byte 255
  ByteReader reader(bytes);
  auto set = read_quitset(reader);
  ASSERT_TRUE(set.ok());
  util::ByteSet expected;
  expected.add(10);
  expected.add(255);
  EXPECT_EQ(set.value(), expected) << set.value().debug();
  bytes.pop_back();
  ByteReader short_reader(bytes);
  auto short_set = read_quitset(short_reader);
  ASSERT_FALSE(short_set.ok());
  EXPECT_EQ(short_set.error(), DeserializeError::buffer_too_small("byte set"));
}

}  // namespace
}  // namespace zk::regex::dfa
