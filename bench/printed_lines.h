// Input and output of the printer benchmarks: a pool of random printable
// lines, a temporary file of 1 GiB of them under a name of this run's own
// (so runs in several checkouts at once never share or delete each other's
// file), and a pipe drained by a thread that reads and drops everything,
// standing for the consumer of a program's output.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "printer/stdout_stream.h"

namespace zk::bench {

// Lines of 79 printable bytes and a newline; 1 GiB of them in all.
inline constexpr std::size_t kPrintedLineLength = 80;
inline constexpr std::size_t kPrintedLineCount = (std::size_t{1} << 30) / kPrintedLineLength;
inline constexpr std::size_t kPrintedBytes = kPrintedLineCount * kPrintedLineLength;

// 4096 distinct lines drawn from `seed`, reused in turn.
inline std::vector<std::string> printable_lines(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::string> pool;
  for (int i = 0; i < 4096; ++i) {
    std::string line;
    for (std::size_t j = 0; j + 1 < kPrintedLineLength; ++j) line += static_cast<char>(' ' + random() % 95);
    line += '\n';
    pool.push_back(std::move(line));
  }
  return pool;
}

// A temporary file name of this run: `stem`, a random number, ".txt".
inline std::filesystem::path unique_temp_path(std::string_view stem) {
  return std::filesystem::temp_directory_path() /
         (std::string(stem) + "_" + std::to_string(std::random_device()()) + ".txt");
}

// Writes kPrintedLineCount lines of `pool`, in turn, to `path`.
inline void write_printed_lines(const std::filesystem::path& path, const std::vector<std::string>& pool) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < kPrintedLineCount; ++i) out << pool[i % pool.size()];
}

// Calls `write` with the write end of a pipe that a thread drains, closes
// that end once `write` returns and waits for the thread to read to the
// end. Marks `state` skipped when no pipe can be made.
template <typename Write>
void with_drained_pipe(benchmark::State& state, Write&& write) {
  auto pipe = platform::make_pipe();
  if (!pipe.ok()) {
    state.SkipWithError("no pipe");
    return;
  }
  const platform::PipeDescriptors ends = pipe.value();
  std::thread drainer([read_end = ends.read_end] {
    std::vector<char> buffer(128 * 1024);
    for (;;) {
      auto count = platform::read_retrying(read_end, buffer);
      if (!count.ok() || count.value() == 0) return;
    }
  });
  write(ends.write_end);
  platform::close_descriptor(ends.write_end);
  drainer.join();
  platform::close_descriptor(ends.read_end);
}

// Calls `print` with a block-buffered, colourless standard-output stream
// over a drained pipe (see with_drained_pipe).
template <typename Print>
void with_drained_stdout(benchmark::State& state, Print&& print) {
  with_drained_pipe(state, [&](int descriptor) {
    print(printer::StdoutStream(descriptor, printer::StdoutStream::Buffering::Block, printer::ColorChoice::Never));
  });
}

}  // namespace zk::bench
