// Loading DFAs from bytes: `DeserializeError`, a bounds-checked reader of
// little-endian words, and the parsers of the pieces the dense and the
// sparse forms share (the header, the byte class map, the start table, the
// special IDs and the quit set).
//
// Loaded bytes are untrusted: every read first checks that enough bytes
// remain and fails with `BufferTooSmall` naming the field otherwise; every
// size computation is checked for overflow; words are read with memcpy
// from the byte view, never through a cast pointer, so no load is
// misaligned or type-punned. Each parser makes its checks in a fixed order
// and reports the first that fails. Nothing here allocates except the
// `std::string` of a debug form.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "regex/dfa/dense_config.h"
#include "regex/dfa/flags.h"
#include "regex/dfa/special.h"
#include "regex/dfa/start.h"
#include "regex/util/alphabet.h"
#include "regex/util/identifiers.h"

namespace zk::regex::dfa {

// The format stores words in the writer's byte order; this program reads
// only what a little-endian machine wrote, in place.
static_assert(std::endian::native == std::endian::little, "serialised DFAs are read on little-endian targets only");

// Why a serialised DFA was refused. Every text it holds (messages, field
// names, labels) is a string of static storage duration.
class DeserializeError {
 public:
  enum class Kind : std::uint8_t {
    Generic,             // msg: a check failed
    BufferTooSmall,      // what: fewer bytes remain than the field needs
    InvalidUsize,        // what: a count does not fit the size type
    VersionMismatch,     // expected, found
    EndianMismatch,      // expected, found
    AlignmentMismatch,   // alignment, address
    LabelMismatch,       // expected: the label wanted
    ArithmeticOverflow,  // what
    PatternID,           // err, what: a pattern ID above the limit
    StateID,             // err, what: a state ID above the limit
  };

  static DeserializeError generic(std::string_view msg) { return DeserializeError(Kind::Generic, msg); }
  static DeserializeError buffer_too_small(std::string_view what) {
    return DeserializeError(Kind::BufferTooSmall, what);
  }
  static DeserializeError invalid_usize(std::string_view what) { return DeserializeError(Kind::InvalidUsize, what); }
  static DeserializeError version_mismatch(std::uint32_t expected, std::uint32_t found) {
    DeserializeError e(Kind::VersionMismatch, {});
    e.expected_ = expected;
    e.found_ = found;
    return e;
  }
  static DeserializeError endian_mismatch(std::uint32_t expected, std::uint32_t found) {
    DeserializeError e(Kind::EndianMismatch, {});
    e.expected_ = expected;
    e.found_ = found;
    return e;
  }
  static DeserializeError alignment_mismatch(std::size_t alignment, std::size_t address) {
    DeserializeError e(Kind::AlignmentMismatch, {});
    e.expected_ = alignment;
    e.found_ = address;
    return e;
  }
  static DeserializeError label_mismatch(std::string_view expected) {
    return DeserializeError(Kind::LabelMismatch, expected);
  }
  static DeserializeError arithmetic_overflow(std::string_view what) {
    return DeserializeError(Kind::ArithmeticOverflow, what);
  }
  static DeserializeError pattern_id(util::PatternIDError err, std::string_view what) {
    DeserializeError e(Kind::PatternID, what);
    e.found_ = err.attempted();
    return e;
  }
  static DeserializeError state_id(util::StateIDError err, std::string_view what) {
    DeserializeError e(Kind::StateID, what);
    e.found_ = err.attempted();
    return e;
  }

  Kind kind() const { return kind_; }
  // The text field of the kind: `msg` (Generic), `what`, or the expected
  // label (LabelMismatch); empty for the kinds with numbers only.
  std::string_view text() const { return text_; }
  // `expected` of VersionMismatch and EndianMismatch.
  std::uint64_t expected() const { return expected_; }
  // `found` of VersionMismatch and EndianMismatch.
  std::uint64_t found() const { return found_; }
  // `alignment` and `address` of AlignmentMismatch.
  std::size_t alignment() const { return static_cast<std::size_t>(expected_); }
  std::size_t address() const { return static_cast<std::size_t>(found_); }
  // `err` of PatternID and StateID.
  util::PatternIDError pattern_id_error() const { return util::PatternIDError{{found_}}; }
  util::StateIDError state_id_error() const { return util::StateIDError{{found_}}; }

  // "DeserializeError(Generic { msg: \"...\" })", and likewise for every
  // kind with its fields by name.
  std::string debug() const;
  void append_debug(std::string& out) const;

  bool operator==(const DeserializeError&) const = default;

 private:
  DeserializeError(Kind kind, std::string_view text) : kind_(kind), text_(text) {}

  Kind kind_;
  std::string_view text_;
  std::uint64_t expected_ = 0;
  std::uint64_t found_ = 0;
};

template <class T>
using DeserializeResult = platform::Result<T, DeserializeError>;

// The little-endian 32-bit word at `bytes` (at least 4 bytes).
inline std::uint32_t load_u32(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// A cursor over untrusted bytes; every read is bounds-checked first.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next `len` bytes, or BufferTooSmall naming `what`.
  DeserializeResult<std::span<const std::uint8_t>> take(std::size_t len, std::string_view what) {
    if (bytes_.size() - pos_ < len) return platform::make_err(DeserializeError::buffer_too_small(what));
    const std::span<const std::uint8_t> out = bytes_.subspan(pos_, len);
    pos_ += len;
    return out;
  }
  // The next word, or BufferTooSmall naming `what`.
  DeserializeResult<std::uint32_t> u32(std::string_view what) {
    if (bytes_.size() - pos_ < 4) return platform::make_err(DeserializeError::buffer_too_small(what));
    const std::uint32_t word = load_u32(bytes_.data() + pos_);
    pos_ += 4;
    return word;
  }
  // The number of bytes read so far.
  std::size_t position() const { return pos_; }
  // The bytes not read yet.
  std::span<const std::uint8_t> rest() const { return bytes_.subspan(pos_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// `a` × `b`, or ArithmeticOverflow naming `what`.
DeserializeResult<std::size_t> checked_mul(std::size_t a, std::size_t b, std::string_view what);
// `a` + `b`, or ArithmeticOverflow naming `what`.
DeserializeResult<std::size_t> checked_add(std::size_t a, std::size_t b, std::string_view what);
// `word` as a size, or InvalidUsize naming `what` (never on 64-bit targets).
DeserializeResult<std::size_t> to_usize(std::uint32_t word, std::string_view what);

// Nothing when `bytes` starts at a multiple of 4; else AlignmentMismatch
// with alignment 4 and the address.
platform::Result<void, DeserializeError> check_alignment(std::span<const std::uint8_t> bytes);

// The number of leading NUL bytes of `bytes`, at most 7.
std::size_t skip_initial_padding(std::span<const std::uint8_t> bytes);

// The header: the NUL-padded `label`, the endianness mark, the version, the
// unused word and the flag bitset (bits 0-2; the others are ignored).
DeserializeResult<Flags> read_header(ByteReader& reader, std::string_view label);

// The 256-byte class map; refuses a class not below the alphabet length
// (the class of byte 255 plus 2).
DeserializeResult<util::ByteClasses> read_byte_classes(ByteReader& reader);

// The field names and messages that differ between the forms' start tables.
struct StartTableNames {
  std::string_view stride;        // the stride field
  std::string_view bad_stride;    // a stride other than 6
  std::string_view patterns;      // the pattern count field
  std::string_view bad_patterns;  // a pattern count above the limit
  std::string_view ids;           // the start ID entries

  static StartTableNames dense();
  static StartTableNames sparse();
};

// A parsed start table; the entries are still raw bytes (4 per entry).
struct StartTableParts {
  StartSupport kind = StartSupport::Both;
  StartByteMap map{util::LookMatcher()};
  std::optional<std::size_t> pattern_len;
  std::optional<util::StateID> universal_unanchored;
  std::optional<util::StateID> universal_anchored;
  std::span<const std::uint8_t> ids;  // 4 × (12 + 6 × pattern count) bytes

  // The number of entries.
  std::size_t len() const { return ids.size() / 4; }
  // Entry `index` (below `len`).
  std::uint32_t get(std::size_t index) const { return load_u32(ids.data() + 4 * index); }
};

// The start table: support, byte map, stride, pattern count, both
// universal starts (each checked only against the ID limit) and the
// entries. The caller checks the entries' alignment and values.
DeserializeResult<StartTableParts> read_start_table(ByteReader& reader, const StartTableNames& names);

// The eight special IDs, each checked against the ID limit, then the range
// rules; the caller adds the rule tying `max` to its state count.
DeserializeResult<Special> read_special(ByteReader& reader);

// The 32-byte quit set: two little-endian 128-bit integers, bit b of the
// first for byte b, of the second for byte 128 + b.
DeserializeResult<util::ByteSet> read_quitset(ByteReader& reader);

}  // namespace zk::regex::dfa
