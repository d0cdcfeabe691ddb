/*
 * Picks a decoding family once, in the constructor, and sends later calls down that family's path.
 * Single-byte encodings are decoded here through a table the constructor fills, and hold nothing
 * back between calls. UTF-16 goes to its own decoder object, and the multi-byte families go to
 * shared machine templates that carry unfinished sequences in one state member. A caller repeats
 * decode while input arrives and output is drained, then calls finish at the end of input to flush
 * what is held back.
 */
#include "searcher/encoding/decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/fatal.h"
#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/chinese.h"
#include "searcher/encoding/indexes.h"
#include "searcher/encoding/japanese.h"
#include "searcher/encoding/korean.h"

namespace zk::searcher::encoding {
namespace {

// `cp` as UTF-8 in the low bytes and its length in the top byte.
std::uint32_t packed_utf8(std::uint32_t cp) {
  // Zero-filled, so the bytes past a short form stay 0 in the word. U+20AC encodes as E2 82 AC and
  // packs to 0x03AC82E2. The fourth byte has no place in the word, so `cp` must be below U+10000.
  std::uint8_t bytes[4] = {};
  const std::size_t length = regex::syntax::utf8::encode_utf8(static_cast<char32_t>(cp), bytes);
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(length) << 24);
}

}  // namespace

bool has_decoder(Encoding encoding) { return encoding != Encoding::Utf8 && encoding != Encoding::Replacement; }

Decoder::Decoder(Encoding encoding) : encoding_(encoding), family_(Family::SingleByte), utf16_(false) {
  switch (encoding) {
    case Encoding::Gbk:
    case Encoding::Gb18030: family_ = Family::Gb18030; return;
    case Encoding::Big5: family_ = Family::Big5; return;
    case Encoding::EucJp: family_ = Family::EucJp; return;
    case Encoding::Iso2022Jp: family_ = Family::Iso2022Jp; return;
    case Encoding::ShiftJis: family_ = Family::ShiftJis; return;
    case Encoding::EucKr: family_ = Family::EucKr; return;
    case Encoding::Utf16Be:
    case Encoding::Utf16Le:
      family_ = Family::Utf16;
      utf16_ = Utf16Decoder(encoding == Encoding::Utf16Be);
      return;
    case Encoding::Utf8:
    case Encoding::Replacement: platform::fatal_internal_error("decoder: no decoder for UTF-8 or replacement");
    // The encodings left here are single-byte: the family keeps its initial value and the table
    // below is built. The multi-byte cases have returned and leave the table zeroed.
    default: break;
  }
  const std::uint16_t* index = single_byte_index(encoding);
  // x-user-defined may lack an index because its high half is computed below.
  if (index == nullptr && encoding != Encoding::XUserDefined) {
    platform::fatal_internal_error("decoder: a single-byte encoding without its index");
  }
  for (std::uint32_t byte = 0; byte < 256; ++byte) {
    std::uint32_t cp = byte;
    if (byte >= 0x80) {
      // x-user-defined maps the high half to U+F780..U+F7FF; a byte the index
      // has no code point for decodes to U+FFFD.
      cp = index == nullptr ? 0xF780 + byte - 0x80 : index[byte - 0x80];
      if (cp == 0) cp = 0xFFFD;
    }
    single_byte_[byte] = packed_utf8(cp);
  }
}

Decoder::Progress Decoder::decode_single_byte(std::string_view input, std::span<char> output) const {
  const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
  char* out = output.data();
  std::size_t i = 0;
  std::size_t o = 0;
  for (;;) {
    // Each byte writes at most 3 bytes, stored as 4: with this many bytes
    // left the inner loop needs no check of the output.
    const std::size_t room = output.size() - o;
    // The last of `count` stores starts at most 3 * (count - 1) bytes in and covers 4, so `count`
    // bytes need 3 * count + 1 of room. With 16 left, count is 5 and the last store ends at 16 at
    // the latest. The test for room below 4 also keeps room - 1 from wrapping at 0. ASCII writes
    // less than the bound assumes, so the outer loop measures the room again.
    const std::size_t count = std::min(input.size() - i, room < 4 ? 0 : (room - 1) / 3);
    if (count == 0) break;
    const std::size_t stop = i + count;
    // Blocks of 16: copied whole when all ASCII, else 16 lookups without a
    // branch (the table holds ASCII too).
    while (stop - i >= 16) {
      if (machine::copy_ascii(in + i, 16, out + o) == 16) {
        i += 16;
        o += 16;
        continue;
      }
      // A block that was not all ASCII starts over from its first byte, since neither i nor o has
      // moved.
      for (std::size_t k = 0; k < 16; ++k) {
        const std::uint32_t form = single_byte_[in[i + k]];
        std::memcpy(out + o, &form, 4);
        o += form >> 24;
      }
      i += 16;
    }
    while (i < stop) {
      const std::uint32_t form = single_byte_[in[i++]];
      // The store writes the length byte and any padding too; o moves past the real bytes alone,
      // so the next store overwrites the rest.
      std::memcpy(out + o, &form, 4);
      o += form >> 24;
    }
  }
  return {i, o};
}

Decoder::Progress Decoder::decode(std::string_view input, std::span<char> output) {
  machine::Progress progress{0, 0};
  switch (family_) {
    case Family::SingleByte: return decode_single_byte(input, output);
    case Family::Utf16: {
      const Utf16Decoder::Progress p = utf16_.decode(input, output);
      return {p.consumed, p.written};
    }
    case Family::Gb18030: progress = machine::drive<machine::Gb18030>(state_, input, output); break;
    case Family::Big5: progress = machine::drive<machine::Big5>(state_, input, output); break;
    case Family::EucJp: progress = machine::drive<machine::EucJp>(state_, input, output); break;
    case Family::Iso2022Jp: progress = machine::drive<machine::Iso2022Jp>(state_, input, output); break;
    case Family::ShiftJis: progress = machine::drive<machine::ShiftJis>(state_, input, output); break;
    case Family::EucKr: progress = machine::drive<machine::EucKr>(state_, input, output); break;
  }
  return {progress.consumed, progress.written};
}

std::size_t Decoder::finish(std::span<char> output) {
  // Checked for all families, even the single-byte one, which writes nothing here because a byte
  // is a whole sequence.
  if (output.size() < kMinOutput) platform::fatal_internal_error("decoder: no room to end the input");
  switch (family_) {
    case Family::SingleByte: return 0;
    case Family::Utf16: return utf16_.finish(output);
    case Family::Gb18030: return machine::finish<machine::Gb18030>(state_, output);
    case Family::Big5: return machine::finish<machine::Big5>(state_, output);
    case Family::EucJp: return machine::finish<machine::EucJp>(state_, output);
    case Family::Iso2022Jp: return machine::finish<machine::Iso2022Jp>(state_, output);
    case Family::ShiftJis: return machine::finish<machine::ShiftJis>(state_, output);
    case Family::EucKr: return machine::finish<machine::EucKr>(state_, output);
  }
  return 0;
}

}  // namespace zk::searcher::encoding
