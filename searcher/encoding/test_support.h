// Helpers of the transcoding tests: hex forms of byte strings, and reading
// all of an input through a transcoding reader in pieces of random size.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"
#include "platform/result.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/encoding/transcoding_reader.h"

namespace zk::searcher::encoding::testing {

inline std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// All of `inner` through a transcoding reader, read into buffers of 1 to
// `max_out` bytes.
template <typename R>
platform::Result<std::string, platform::IoError> read_all(R& inner, const DecodeSettings& settings,
                                                          std::size_t max_out, std::uint64_t seed) {
  std::vector<char> work(8192);
  TranscodingReader<R> reader(inner, settings, work);
  std::mt19937_64 rng(seed);
  std::string out;
  std::vector<char> buffer(max_out);
  for (;;) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, max_out)(rng);
    platform::Result<std::size_t, platform::IoError> n = reader.read(std::span<char>(buffer.data(), size));
    if (!n.ok()) return std::move(n).take_error();
    if (n.value() == 0) return out;
    out.append(buffer.data(), n.value());
  }
}

inline DecodeSettings settings_for(std::optional<Encoding> encoding, bool sniffing) {
  DecodeSettings settings;
  settings.encoding = encoding;
  settings.strip_bom = sniffing;
  settings.bom_sniffing = sniffing;
  return settings;
}

// `input` read in one piece (failures give "error: " and the message).
inline std::string decode_whole(std::string_view input, const DecodeSettings& settings) {
  platform::testing::ChunkedReader inner(input, 0, 1);
  platform::Result<std::string, platform::IoError> out = read_all(inner, settings, 4 * input.size() + 4096, 1);
  return out.ok() ? out.value() : "error: " + out.error().display();
}

// `input` in reads of 1 to `max_read` bytes into buffers of 1 to `max_out`.
inline std::string decode_chunked(std::string_view input, const DecodeSettings& settings, std::size_t max_read,
                                  std::size_t max_out, std::uint64_t seed) {
  platform::testing::ChunkedReader inner(input, max_read, seed);
  platform::Result<std::string, platform::IoError> out = read_all(inner, settings, max_out, seed + 1);
  return out.ok() ? out.value() : "error: " + out.error().display();
}

// Random bytes, weighted towards what multi-byte sequences are made of
// (digits, printable ASCII, high bytes), with ISO-2022-JP's escape
// sequences and their prefixes when `with_escapes`.
inline std::string random_bytes(std::mt19937_64& rng, std::size_t length, bool with_escapes) {
  static const char* escapes[] = {"\x1b$B", "\x1b(B", "\x1b(J", "\x1b(I", "\x1b$@", "\x1b", "\x1b$", "\x1b("};
  std::string out;
  while (out.size() < length) {
    const unsigned kind = static_cast<unsigned>(rng() % 8);
    if (with_escapes && kind < 2) {
      out += escapes[rng() % 8];
    } else if (kind < 2) {
      out += static_cast<char>(0x30 + rng() % 10);
    } else if (kind < 4) {
      out += static_cast<char>(0x20 + rng() % 0x60);
    } else {
      out += static_cast<char>(0x80 + rng() % 0x80);
    }
  }
  return out;
}

}  // namespace zk::searcher::encoding::testing
