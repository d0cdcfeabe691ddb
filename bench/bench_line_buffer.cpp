// Line buffer and input decoding: the fill of a 1 GiB page-cached text file
// under each binary policy (and Convert on a NUL-heavy file), against
// `wc -l` over the same file in the same run; UTF-16LE decoding through the
// transcoding reader against `iconv -f UTF-16LE -t UTF-8`.
//
// The files are generated text (words of 2 to 10 letters, lines of 40 to 100
// bytes; the NUL-heavy file has a NUL in about one byte of 50; the UTF-16LE
// file is the text with one character in 40 outside ASCII) written once to
// /tmp, read once to warm the page cache, and removed at exit. Each fill
// pass consumes the whole window, as a search that finds nothing does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "searcher/encoding/transcoding_reader.h"
#include "searcher/line_buffer.h"
#include "searcher/readers.h"

namespace {

using zk::platform::File;
using zk::searcher::BinaryPolicy;
using zk::searcher::BufferGrowth;
using zk::searcher::LineBuffer;
using zk::searcher::encoding::DecodeSettings;
using zk::searcher::encoding::Encoding;

constexpr std::uint64_t kTextBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kNulBytes = std::uint64_t{256} << 20;
constexpr std::uint64_t kUtf16Bytes = std::uint64_t{512} << 20;

std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Writes `bytes` of generated text to `path` in 1 MiB pieces.
void write_text(const std::string& path, std::uint64_t bytes, bool nuls) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  std::string piece;
  std::uint64_t written = 0;
  std::size_t line = 0;
  std::size_t line_length = 70;
  while (written < bytes) {
    piece.clear();
    while (piece.size() < (1u << 20)) {
      const std::size_t word = 2 + next_random(state) % 9;
      for (std::size_t i = 0; i < word; ++i) {
        const std::uint64_t r = next_random(state);
        piece += nuls && r % 50 == 0 ? '\0' : static_cast<char>('a' + r % 26);
      }
      line += word + 1;
      if (line >= line_length) {
        piece += '\n';
        line = 0;
        line_length = 40 + next_random(state) % 61;
      } else {
        piece += ' ';
      }
    }
    const std::uint64_t n = std::min<std::uint64_t>(piece.size(), bytes - written);
    out.write(piece.data(), static_cast<std::streamsize>(n));
    written += n;
  }
}

void write_utf16le(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::uint64_t state = 0x2545f4914f6cdd1du;
  std::string piece;
  std::uint64_t written = 0;
  while (written < bytes) {
    piece.clear();
    while (piece.size() < (1u << 20)) {
      const std::uint64_t r = next_random(state);
      std::uint16_t unit = static_cast<std::uint16_t>('a' + r % 26);
      if (r % 40 == 0) unit = static_cast<std::uint16_t>(0xE0 + (r >> 8) % 0x700);  // Latin to Cyrillic
      if (r % 61 == 0) unit = '\n';
      piece += static_cast<char>(unit & 0xFF);
      piece += static_cast<char>(unit >> 8);
    }
    const std::uint64_t n = std::min<std::uint64_t>(piece.size(), bytes - written);
    out.write(piece.data(), static_cast<std::streamsize>(n));
    written += n;
  }
}

void read_through(const std::string& path) {
  std::vector<char> buffer(1 << 20);
  File file = File::open_read_only(path).value();
  while (file.read(buffer).value() > 0) {
  }
}

struct Files {
  std::string text = "/tmp/zk_bench_line_buffer_text.txt";
  std::string nuls = "/tmp/zk_bench_line_buffer_nuls.txt";
  std::string utf16 = "/tmp/zk_bench_line_buffer_utf16le.txt";
  Files() {
    write_text(text, kTextBytes, false);
    write_text(nuls, kNulBytes, true);
    write_utf16le(utf16, kUtf16Bytes);
    read_through(text);
    read_through(nuls);
    read_through(utf16);
  }
  ~Files() {
    std::remove(text.c_str());
    std::remove(nuls.c_str());
    std::remove(utf16.c_str());
    std::remove("/tmp/zk_bench_line_buffer.out");
  }
};

const Files& files() {
  static const Files instance;
  return instance;
}

// Fills the line buffer from `path` through the transcoding reader until the
// input ends, consuming every window; answers the bytes delivered.
std::uint64_t fill_all(const std::string& path, BinaryPolicy policy, LineBuffer& buffer) {
  File file = File::open_read_only(path).value();
  std::vector<char> work(8192);
  DecodeSettings settings;
  zk::searcher::FileTranscodingReader reader(file, settings, work);
  buffer.clear();
  buffer.set_binary(policy);
  while (zk::searcher::fill_from_file(buffer, reader).value()) {
    buffer.consume(buffer.buffer().size());
  }
  return buffer.absolute_byte_offset();
}

void BM_Fill(benchmark::State& state, BinaryPolicy policy, bool nul_heavy) {
  const std::string& path = nul_heavy ? files().nuls : files().text;
  LineBuffer buffer(65536, BufferGrowth::unbounded(), policy, '\n');
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bytes += fill_all(path, policy, buffer);
    benchmark::DoNotOptimize(buffer.binary_byte_offset());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_WcLines(benchmark::State& state) {
  const std::string command = "wc -l " + files().text + " > /tmp/zk_bench_line_buffer.out";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("wc failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

void BM_DecodeUtf16le(benchmark::State& state) {
  std::vector<char> out(65536);
  std::vector<char> work(8192);
  DecodeSettings settings;
  settings.encoding = Encoding::Utf16Le;
  std::uint64_t decoded = 0;
  for (auto _ : state) {
    File file = File::open_read_only(files().utf16).value();
    zk::searcher::FileTranscodingReader reader(file, settings, work);
    for (std::size_t n; (n = reader.read(out).value()) > 0;) decoded += n;
  }
  benchmark::DoNotOptimize(decoded);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUtf16Bytes));
}

void BM_IconvUtf16le(benchmark::State& state) {
  const std::string command = "iconv -f UTF-16LE -t UTF-8 " + files().utf16 + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("iconv failed or is not installed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kUtf16Bytes));
}

BENCHMARK_CAPTURE(BM_Fill, none, BinaryPolicy::none(), false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Fill, quit, BinaryPolicy::quit(0), false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Fill, convert, BinaryPolicy::convert(0), false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(BM_Fill, convert_nul_heavy, BinaryPolicy::convert(0), true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_WcLines)->Name("wc_l")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DecodeUtf16le)->Name("decode_utf16le")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_IconvUtf16le)->Name("iconv_utf16le")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
