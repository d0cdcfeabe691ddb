// Incremental UTF-16 (little or big endian) to UTF-8 decoding, as the
// Encoding Standard decodes: an unpaired surrogate, and a lone byte or lead
// surrogate at the end of input, each become U+FFFD. A lead surrogate
// followed by a unit that is no trail surrogate gives U+FFFD and that unit
// is decoded afresh.
//
// The decoder keeps a pending byte and a pending lead surrogate between
// calls, so input may be cut anywhere. Runs of ASCII units take a vector
// path (eight units per step); everything else a unit at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zk::searcher::encoding {

class Utf16Decoder {
 public:
  // Every call to decode can make progress when the output has this room.
  static constexpr std::size_t kMinOutput = 8;

  explicit Utf16Decoder(bool big_endian) : big_endian_(big_endian) {}

  struct Progress {
    std::size_t consumed;
    std::size_t written;
  };
  // Decodes from `input` into `output` until the input is used up or the
  // output has less than 6 bytes of room for the next unit.
  Progress decode(std::string_view input, std::span<char> output);
  // At the end of input: U+FFFD when a byte or a lead surrogate is pending
  // (needs 3 bytes of room), then the decoder is reset. Answers the bytes
  // written.
  std::size_t finish(std::span<char> output);
  // True when a byte or a lead surrogate waits for more input.
  bool pending() const { return has_lead_byte_ || lead_surrogate_ != 0; }

 private:
  bool big_endian_;
  bool has_lead_byte_ = false;
  std::uint8_t lead_byte_ = 0;
  // 0 for none; otherwise a unit in D800..DBFF.
  std::uint16_t lead_surrogate_ = 0;
};

}  // namespace zk::searcher::encoding
