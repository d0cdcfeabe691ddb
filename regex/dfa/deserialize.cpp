// The shared loader pieces: the error's debug form, checked arithmetic, and
// the parsers of the header, class map, start table, special IDs and quit
// set, each making its checks in the format's order.
#include "regex/dfa/deserialize.h"

#include <array>
#include <limits>

namespace zk::regex::dfa {

using util::StateID;

namespace {

// Turns the leading sections of a serialized DFA into checked values, and renders the error that
// says why one was refused. The parsers share a single ByteReader, whose position carries over
// from call to call, so they must run in the order the sections were written. Each parser stops at
// its first failed check and returns that error, leaving the reader wherever it had got to. Sizes
// pass through the checked arithmetic before they reach the reader, and numbers are range-checked
// before they become enums or IDs.
constexpr std::uint32_t kEndianMark = 0xFEFF;
constexpr std::uint32_t kVersion = 2;
// Marks an absent value in two places: the pattern count and the universal start IDs. It is tested
// before the limit checks, so it is not refused as an oversized number.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::size_t kStartStride = 6;

void append_quoted(std::string& out, std::string_view name, std::string_view text) {
  out += name;
  out += ": \"";
  out += text;
  out += '"';
}

void append_number(std::string& out, std::string_view name, std::uint64_t value) {
  out += name;
  out += ": ";
  out += std::to_string(value);
}

}  // namespace

// Appends to whatever `out` already holds, so the text can be nested in a larger message. Each
// case opens a brace that the shared tail after the switch closes, so a new kind must follow the
// same shape.
void DeserializeError::append_debug(std::string& out) const {
  out += "DeserializeError(";
  switch (kind_) {
    case Kind::Generic:
      out += "Generic { ";
      append_quoted(out, "msg", text_);
      break;
    case Kind::BufferTooSmall:
      out += "BufferTooSmall { ";
      append_quoted(out, "what", text_);
      break;
    case Kind::InvalidUsize:
      out += "InvalidUsize { ";
      append_quoted(out, "what", text_);
      break;
    case Kind::VersionMismatch:
      out += "VersionMismatch { ";
      append_number(out, "expected", expected_);
      out += ", ";
      append_number(out, "found", found_);
      break;
    case Kind::EndianMismatch:
      out += "EndianMismatch { ";
      append_number(out, "expected", expected_);
      out += ", ";
      append_number(out, "found", found_);
      break;
    case Kind::AlignmentMismatch:
      out += "AlignmentMismatch { ";
      // This kind keeps its alignment in `expected_` and its address in `found_`, so only the
      // printed names differ from the mismatch cases above.
      append_number(out, "alignment", expected_);
      out += ", ";
      append_number(out, "address", found_);
      break;
    case Kind::LabelMismatch:
      out += "LabelMismatch { ";
      append_quoted(out, "expected", text_);
      break;
    case Kind::ArithmeticOverflow:
      out += "ArithmeticOverflow { ";
      append_quoted(out, "what", text_);
      break;
    case Kind::PatternID:
      out += "PatternID { err: ";
      // The ID error is rebuilt from the number in `found_` and prints itself.
      pattern_id_error().append_debug(out);
      out += ", ";
      append_quoted(out, "what", text_);
      break;
    case Kind::StateID:
      out += "StateID { err: ";
      state_id_error().append_debug(out);
      out += ", ";
      append_quoted(out, "what", text_);
      break;
  }
  out += " })";
}

std::string DeserializeError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

DeserializeResult<std::size_t> checked_mul(std::size_t a, std::size_t b, std::string_view what) {
  std::size_t product = 0;
  // The builtin reports whether the exact result fits in `product`; a wrapped value is never
  // returned. With a 64-bit size, 2^63 times 2 takes the error path.
  if (__builtin_mul_overflow(a, b, &product)) return platform::make_err(DeserializeError::arithmetic_overflow(what));
  return product;
}

DeserializeResult<std::size_t> checked_add(std::size_t a, std::size_t b, std::string_view what) {
  std::size_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return platform::make_err(DeserializeError::arithmetic_overflow(what));
  return sum;
}

DeserializeResult<std::size_t> to_usize(std::uint32_t word, std::string_view what) {
  // Where the size type has at least 32 bits this branch is discarded at compile time, which
  // leaves `what` unused and explains the void cast below.
  if constexpr (std::numeric_limits<std::size_t>::max() < std::numeric_limits<std::uint32_t>::max()) {
    if (word > std::numeric_limits<std::size_t>::max()) return platform::make_err(DeserializeError::invalid_usize(what));
  }
  (void)what;
  return static_cast<std::size_t>(word);
}

platform::Result<void, DeserializeError> check_alignment(std::span<const std::uint8_t> bytes) {
  // Only the start address counts, not the length. A view with a null pointer has address 0 and
  // passes.
  const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(bytes.data());
  if (address % 4 != 0) return platform::make_err(DeserializeError::alignment_mismatch(4, address));
  return {};
}

// Counts without consuming anything: three NULs before a letter give 3, nine NULs give 7, and an
// empty view gives 0.
std::size_t skip_initial_padding(std::span<const std::uint8_t> bytes) {
  std::size_t nuls = 0;
  while (nuls < 7 && nuls < bytes.size() && bytes[nuls] == 0) ++nuls;
  return nuls;
}

DeserializeResult<Flags> read_header(ByteReader& reader, std::string_view label) {
  const std::span<const std::uint8_t> rest = reader.rest();
  // Caps the search, so a large buffer without a NUL is not scanned to its end. An empty reader
  // gives a window of 0 and fails the test below.
  const std::size_t window = std::min<std::size_t>(rest.size(), 256);
  std::size_t nul = 0;
  while (nul < window && rest[nul] != 0) ++nul;
  if (nul == window) {
    return platform::make_err(
        DeserializeError::generic("could not find NUL terminated label at start of serialized object"));
  }
  const std::size_t field_len = (nul + 3) / 4 * 4;
  if (rest.size() < field_len) {
    return platform::make_err(
        DeserializeError::generic("could not find properly sized label at start of serialized object"));
  }
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), nul);
  // The label is examined through `rest()`, so a mismatch leaves the reader where it was.
  if (text != label) return platform::make_err(DeserializeError::label_mismatch(label));
  if (auto skipped = reader.take(field_len, "label"); !skipped.ok()) return std::move(skipped).take_error();

  auto mark = reader.u32("endianness check");
  if (!mark.ok()) return std::move(mark).take_error();
  // The mark's bytes are FF FE 00 00 in little-endian order. Written by a big-endian machine they
  // are 00 00 FE FF, which load here as 0xFFFE0000 and are refused.
  if (mark.value() != kEndianMark) {
    return platform::make_err(DeserializeError::endian_mismatch(kEndianMark, mark.value()));
  }
  auto version = reader.u32("version");
  if (!version.ok()) return std::move(version).take_error();
  if (version.value() != kVersion) return platform::make_err(DeserializeError::version_mismatch(kVersion, version.value()));
  // The word must be present, but its value is not looked at.
  if (auto unused = reader.u32("unused space"); !unused.ok()) return std::move(unused).take_error();
  auto bits = reader.u32("flag bitset");
  if (!bits.ok()) return std::move(bits).take_error();
  Flags flags;
  // A bitset of 5 sets `has_empty` and `is_always_start_anchored` and leaves `is_utf8` false.
  flags.has_empty = (bits.value() & 1) != 0;
  flags.is_utf8 = (bits.value() & 2) != 0;
  flags.is_always_start_anchored = (bits.value() & 4) != 0;
  return flags;
}

DeserializeResult<util::ByteClasses> read_byte_classes(ByteReader& reader) {
  auto map = reader.take(256, "byte class map");
  if (!map.ok()) return std::move(map).take_error();
  const std::span<const std::uint8_t> bytes = map.value();
  // Widened before adding, so a last class of 255 gives 257 instead of wrapping to 1.
  const std::size_t alphabet_len = std::size_t{bytes[255]} + 2;
  for (const std::uint8_t cls : bytes) {
    if (cls >= alphabet_len) {
      return platform::make_err(DeserializeError::generic("found equivalence class greater than alphabet len"));
    }
  }
  std::array<std::uint8_t, 256> classes{};
  std::memcpy(classes.data(), bytes.data(), classes.size());
  return util::ByteClasses::from_bytes(classes);
}

// The values are matched to fields by position. All are string views, so a swapped pair would
// still compile and only misname errors.
StartTableNames StartTableNames::dense() {
  return {"start table stride", "invalid starting table stride", "start table patterns", "invalid number of patterns",
          "start ID table"};
}

StartTableNames StartTableNames::sparse() {
  return {"sparse start table stride", "invalid sparse starting table stride", "sparse start table patterns",
          "sparse invalid number of patterns", "sparse start ID table"};
}

DeserializeResult<StartTableParts> read_start_table(ByteReader& reader, const StartTableNames& names) {
  StartTableParts parts;
  auto support = reader.u32("start kind bytes");
  if (!support.ok()) return std::move(support).take_error();
  // Checked before the cast, so `kind` only takes the values 0 to 2.
  if (support.value() > 2) return platform::make_err(DeserializeError::generic("unrecognized start kind"));
  parts.kind = static_cast<StartSupport>(support.value());

  auto map = reader.take(256, "start byte map");
  if (!map.ok()) return std::move(map).take_error();
  std::array<StartKind, 256> kinds{};
  for (std::size_t b = 0; b < 256; ++b) {
    const std::uint8_t kind = map.value()[b];
    // Kinds 0 to 5 all stay below the stride of 6.
    if (kind > 5) return platform::make_err(DeserializeError::generic("found invalid starting configuration"));
    kinds[b] = static_cast<StartKind>(kind);
  }
  parts.map = StartByteMap::from_kinds(kinds);

  auto stride = reader.u32(names.stride);
  if (!stride.ok()) return std::move(stride).take_error();
  // The stored stride is only compared; the size computation below uses the constant.
  if (stride.value() != kStartStride) return platform::make_err(DeserializeError::generic(names.bad_stride));

  auto patterns = reader.u32(names.patterns);
  if (!patterns.ok()) return std::move(patterns).take_error();
  if (patterns.value() != kNone && patterns.value() > util::PatternID::kLimit) {
    return platform::make_err(DeserializeError::generic(names.bad_patterns));
  }

  // Gives three outcomes: an error, a successful read of an absent ID, or an ID. The limit check
  // is what permits `new_unchecked`.
  const auto universal = [&](std::string_view what) -> DeserializeResult<std::optional<StateID>> {
    auto word = reader.u32(what);
    if (!word.ok()) return std::move(word).take_error();
    if (word.value() == kNone) return std::optional<StateID>();
    if (word.value() > StateID::kMax) {
      return platform::make_err(DeserializeError::state_id(util::StateIDError{{word.value()}}, what));
    }
    return std::optional<StateID>(StateID::new_unchecked(word.value()));
  };
  auto unanchored = universal("universal unanchored start");
  if (!unanchored.ok()) return std::move(unanchored).take_error();
  parts.universal_unanchored = unanchored.value();
  auto anchored = universal("universal anchored start");
  if (!anchored.ok()) return std::move(anchored).take_error();
  parts.universal_anchored = anchored.value();

  // Stays 0 when the count is absent. A stored count of 0 yields the same table size, but
  // `pattern_len` then holds 0 instead of being empty.
  std::size_t pattern_groups = 0;
  if (patterns.value() != kNone) {
    auto len = to_usize(patterns.value(), names.patterns);
    if (!len.ok()) return std::move(len).take_error();
    parts.pattern_len = len.value();
    pattern_groups = len.value();
  }
  // Two groups of six entries are present regardless, plus six per pattern. Three patterns give 18
  // + 12 = 30 entries, or 120 bytes; no patterns give 12 entries, or 48 bytes.
  auto entries = checked_mul(kStartStride, pattern_groups, names.ids);
  if (!entries.ok()) return std::move(entries).take_error();
  auto all = checked_add(entries.value(), 2 * kStartStride, names.ids);
  if (!all.ok()) return std::move(all).take_error();
  auto bytes = checked_mul(all.value(), 4, names.ids);
  if (!bytes.ok()) return std::move(bytes).take_error();
  auto ids = reader.take(bytes.value(), names.ids);
  if (!ids.ok()) return std::move(ids).take_error();
  // This is a view into the reader's buffer, not a copy, so the buffer must outlive the returned
  // parts.
  parts.ids = ids.value();
  return parts;
}

DeserializeResult<Special> read_special(ByteReader& reader) {
  // Taking all eight words at once means a short buffer is reported under this one name, while a
  // bad value is reported under its own field's name.
  auto bytes = reader.take(32, "special states");
  if (!bytes.ok()) return std::move(bytes).take_error();
  Special special;
  // This order is the stored order and must stay in step with `kNames`: word 2, at offset 8, goes
  // to `min_match` and is reported as "special min match id".
  StateID* const fields[8] = {&special.max,       &special.quit_id,   &special.min_match, &special.max_match,
                              &special.min_accel, &special.max_accel, &special.min_start, &special.max_start};
  static constexpr std::string_view kNames[8] = {
      "special max id",       "special quit id",      "special min match id", "special max match id",
      "special min accel id", "special max accel id", "special min start id", "special max start id"};
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint32_t word = load_u32(bytes.value().data() + 4 * i);
    if (word > StateID::kMax) return platform::make_err(DeserializeError::state_id(util::StateIDError{{word}}, kNames[i]));
    *fields[i] = StateID::new_unchecked(word);
  }
  // Runs once all eight fields are filled, since it judges them together; a returned message means
  // a rule is broken.
  if (const std::optional<std::string_view> broken = special.validate()) {
    return platform::make_err(DeserializeError::generic(*broken));
  }
  return special;
}

DeserializeResult<util::ByteSet> read_quitset(ByteReader& reader) {
  auto bytes = reader.take(32, "byte set");
  if (!bytes.ok()) return std::move(bytes).take_error();
  util::ByteSet set;
  // The counter is wider than a byte because a `uint8_t` would wrap before reaching 256.
  for (unsigned b = 0; b < 256; ++b) {
    // Byte 10 is bit 2 of stored byte 1, and byte 130 is bit 2 of stored byte 16, the first byte
    // of the second integer.
    if ((bytes.value()[b / 8] >> (b % 8)) & 1) set.add(static_cast<std::uint8_t>(b));
  }
  return set;
}

}  // namespace zk::regex::dfa
