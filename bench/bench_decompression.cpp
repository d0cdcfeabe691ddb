// Searching a compressed file: a 256 MiB gzip-compressed text read through
// the decompression reader (gzip found on PATH, its standard error drained by
// a thread, as the search worker sets it up) into the line buffer, counting
// the lines that hold a rare literal, against `gzip -dc FILE | grep -c -F
// LITERAL` on the same file in the same run. The decompressor dominates
// both; the aim is to be no slower than the pipeline.
//
// The text is generated (words of 2 to 10 letters, lines of 40 to 100 bytes)
// with the literal on one line in about 200,000, compressed once into /tmp
// under a name holding the process id, and removed at exit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cli/decompression.h"
#include "cli/line_fill.h"
#include "literal/memmem/memmem.h"
#include "searcher/line_buffer.h"

namespace {

using zk::searcher::BinaryPolicy;
using zk::searcher::BufferGrowth;
using zk::searcher::LineBuffer;

constexpr std::uint64_t kTextBytes = std::uint64_t{256} << 20;
constexpr std::string_view kLiteral = "Zarnokrare";

std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

struct Files {
  std::string text;
  std::string compressed;
  std::uint64_t expected_lines = 0;

  Files() {
    const std::string stem = "/tmp/zk_bench_decompression_" + std::to_string(::getpid());
    text = stem + ".txt";
    compressed = stem + ".txt.gz";
    std::ofstream out(text, std::ios::binary | std::ios::trunc);
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    std::string piece;
    std::uint64_t written = 0;
    std::size_t line_length = 70;
    while (written < kTextBytes) {
      piece.clear();
      std::size_t line_start = 0;
      while (piece.size() < (1u << 20)) {
        const std::size_t word = 2 + next_random(state) % 9;
        for (std::size_t i = 0; i < word; ++i) piece += static_cast<char>('a' + next_random(state) % 26);
        if (piece.size() - line_start >= line_length) {
          if (next_random(state) % 200000 == 0) {
            piece += ' ';
            piece += kLiteral;
            ++expected_lines;
          }
          piece += '\n';
          line_start = piece.size();
          line_length = 40 + next_random(state) % 61;
        } else {
          piece += ' ';
        }
      }
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      written += piece.size();
    }
    out.close();
    const std::string command = "gzip -c " + text + " > " + compressed;
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "bench_decompression: gzip failed\n");
    std::remove(text.c_str());
  }
  ~Files() { std::remove(compressed.c_str()); }
};

const Files& files() {
  static const Files made;
  return made;
}

// The lines of the window that hold the literal.
std::uint64_t count_lines(std::string_view window, const zk::literal::memmem::Finder& finder) {
  std::uint64_t lines = 0;
  while (auto at = finder.find(window)) {
    ++lines;
    const std::size_t end = window.find('\n', *at);
    if (end == std::string_view::npos) break;
    window.remove_prefix(end + 1);
  }
  return lines;
}

void BM_DecompressionReader(benchmark::State& state) {
  zk::cli::DecompressionReaderBuilder builder = zk::cli::DecompressionReaderBuilder::with_default_rules();
  builder.command_builder().read_stderr_async(true);
  if (!builder.matcher().matches_path(files().compressed)) {
    state.SkipWithError("gzip is not on PATH");
    return;
  }
  const zk::literal::memmem::Finder finder(kLiteral);
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::none(), '\n');
  std::vector<char> work(8192);
  std::uint64_t lines = 0;
  for (auto _ : state) {
    auto reader = builder.build_for_path(files().compressed);
    if (!reader.ok()) {
      state.SkipWithError("the decompression reader did not open");
      return;
    }
    zk::cli::DecompressionTranscodingReader transcoding(reader.value(), {}, work);
    buffer.clear();
    lines = 0;
    for (;;) {
      auto more = zk::cli::fill_from_decompression_reader(buffer, transcoding);
      if (!more.ok()) {
        state.SkipWithError("gzip failed");
        return;
      }
      if (!more.value()) break;
      lines += count_lines(buffer.buffer(), finder);
      buffer.consume(buffer.buffer().size());
    }
    if (!reader.value().close().ok()) state.SkipWithError("gzip failed");
  }
  if (lines != files().expected_lines) state.SkipWithError("wrong line count");
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

void BM_GzipGrep(benchmark::State& state) {
  const std::string command =
      "gzip -dc " + files().compressed + " | grep -c -F " + std::string(kLiteral) + " > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gzip or grep failed or is not installed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTextBytes));
}

}  // namespace

BENCHMARK(BM_DecompressionReader)->Name("zk_decompression_reader_gz")->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);
BENCHMARK(BM_GzipGrep)->Name("gzip_dc_grep_c_F")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
