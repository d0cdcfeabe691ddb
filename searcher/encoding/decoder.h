// Streaming decoding to UTF-8 of every encoding of the Encoding Standard but
// UTF-8 and its replacement encoding: the single-byte encodings and
// x-user-defined through a table of 256 ready UTF-8 forms, GBK and gb18030,
// Big5, EUC-JP, ISO-2022-JP, Shift_JIS and EUC-KR through the standard's
// decoder algorithms, UTF-16 through Utf16Decoder.
//
// Input may be cut anywhere: the decoder keeps the bytes of an unfinished
// sequence (and the bytes the standard reads again) between calls, so the
// output does not depend on how the input was cut. The output is always
// valid UTF-8; malformed input gives U+FFFD exactly where the standard
// emits it. No allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "searcher/encoding/encodings.h"
#include "searcher/encoding/machine.h"
#include "searcher/encoding/utf16.h"

namespace zk::searcher::encoding {

// Whether Decoder decodes `encoding`: every encoding but UTF-8 and the
// replacement encoding.
bool has_decoder(Encoding encoding);

// Owned by one input's decoding.
class Decoder {
 public:
  // Every call to decode and finish can progress when the output has this
  // room.
  static constexpr std::size_t kMinOutput = machine::kFinishRoom;

  // `encoding` must have a decoder (has_decoder).
  explicit Decoder(Encoding encoding);

  struct Progress {
    std::size_t consumed;
    std::size_t written;
  };
  // Decodes from `input` into `output`, first the bytes held back, until the
  // input is used up or the output is nearly full. With kMinOutput bytes of
  // room it writes something, or consumes all of a non-empty input.
  Progress decode(std::string_view input, std::span<char> output);
  // At the end of input: decodes what is held back (U+FFFD for an unfinished
  // sequence) and resets the decoder. `output` needs kMinOutput bytes.
  // Answers the bytes written.
  std::size_t finish(std::span<char> output);
  // True when bytes already taken wait to be decoded again before more input
  // (decode with an empty input handles them).
  bool has_queued() const { return state_.queued != 0; }

  Encoding encoding() const { return encoding_; }

 private:
  enum class Family : std::uint8_t { SingleByte, Gb18030, Big5, EucJp, Iso2022Jp, ShiftJis, EucKr, Utf16 };

  Progress decode_single_byte(std::string_view input, std::span<char> output) const;

  Encoding encoding_;
  Family family_;
  machine::State state_;
  Utf16Decoder utf16_;
  // SingleByte: byte -> its UTF-8 form in the low bytes, its length in the
  // top byte.
  std::array<std::uint32_t, 256> single_byte_{};
};

}  // namespace zk::searcher::encoding
