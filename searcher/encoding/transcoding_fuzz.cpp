// Fuzz target: the transcoding reader in any encoding, over any bytes and any
// chunking, gives the same output as reading the input in one piece, and
// every decoded encoding gives valid UTF-8. Input: a settings byte (encoding
// or none, and sniffing), a chunking seed byte, then the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/testing/chunked_reader.h"
#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/decoder.h"
#include "searcher/encoding/transcoding_reader.h"

namespace {

using zk::platform::testing::ChunkedReader;
using zk::searcher::encoding::DecodeSettings;
using zk::searcher::encoding::Encoding;
using zk::searcher::encoding::TranscodingReader;

void check(bool ok) {
  if (!ok) std::abort();
}

std::string read_all(std::string_view input, const DecodeSettings& settings, std::size_t max_read,
                     std::size_t max_out, std::uint64_t seed) {
  ChunkedReader inner(input, max_read, seed);
  std::vector<char> work(8192);
  TranscodingReader<ChunkedReader> reader(inner, settings, work);
  std::mt19937_64 rng(seed + 1);
  std::vector<char> buffer(max_out);
  std::string out;
  for (;;) {
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, max_out)(rng);
    auto n = reader.read(std::span<char>(buffer.data(), size));
    if (!n.ok()) return "error: " + n.error().display();
    if (n.value() == 0) return out;
    check(n.value() <= size);
    out.append(buffer.data(), n.value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr std::size_t kChoices = zk::searcher::encoding::kEncodingCount + 1;
  const std::uint8_t selector = data[0];
  const std::uint8_t seed = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  DecodeSettings settings;
  if (selector % kChoices != 0) settings.encoding = static_cast<Encoding>(selector % kChoices - 1);
  settings.bom_sniffing = settings.strip_bom = (selector / kChoices) % 2 == 0;

  const std::string whole = read_all(input, settings, 0, 1 << 16, 0);
  const std::string chunked = read_all(input, settings, 1 + seed % 13, 1 + seed / 13, seed);
  check(whole == chunked);

  std::optional<Encoding> applied = settings.encoding;
  if (settings.bom_sniffing) {
    if (auto mark = zk::searcher::encoding::sniff_byte_order_mark(input)) applied = mark->encoding;
  }
  if (applied && zk::searcher::encoding::has_decoder(*applied)) {
    check(zk::regex::syntax::utf8::is_valid_utf8(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size())));
  }
  return 0;
}
