// Input and output of the printer benchmarks: a pool of random printable
// lines, a temporary file of 1 GiB of them under a name of this run's own
// (so runs in several checkouts at once never share or delete each other's
// file), a pipe drained by a thread that reads and drops everything,
// standing for the consumer of a program's output, the pool handed to a
// printer's sink as matched events, and a peer command timed on the file.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/cached_file.h"
#include "matcher/line_terminator.h"
#include "platform/descriptor.h"
#include "platform/file.h"
#include "printer/stdout_stream.h"
#include "printer/testing/sink_events.h"
#include "searcher/line_searcher.h"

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

// Writes kPrintedLineCount lines of `pool`, in turn, to `path`.
inline void write_printed_lines(const std::filesystem::path& path, const std::vector<std::string>& pool) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < kPrintedLineCount; ++i) out << pool[i % pool.size()];
}

// The file of kPrintedLineCount lines of a pool under a temporary name of
// this run (see unique_temp_path), written at the first `path` call and
// removed when the object goes: at exit, for the function-local static each
// benchmark keeps. Used by one thread.
class PrintedLinesFile {
 public:
  explicit PrintedLinesFile(std::string_view stem) : path_(unique_temp_path(stem)), name_(path_.string()) {}
  PrintedLinesFile(const PrintedLinesFile&) = delete;
  PrintedLinesFile& operator=(const PrintedLinesFile&) = delete;
  ~PrintedLinesFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  // The file's name; the first call writes the lines of `pool` to it.
  const std::string& path(const std::vector<std::string>& pool) {
    if (!written_) {
      write_printed_lines(path_, pool);
      written_ = true;
    }
    return name_;
  }

 private:
  std::filesystem::path path_;
  std::string name_;
  bool written_ = false;
};

// The line searcher the printers are fed by and searched with: line numbers
// on, everything else as configured by default.
inline searcher::LineSearcher numbered_searcher() {
  searcher::LineSearcherConfig config;
  config.line_number = true;
  return searcher::LineSearcherBuilder(config).build();
}

// Hands kPrintedLineCount lines of `pool`, in turn, to `sink` as matched
// events (each line matched from its first byte to its end, numbered from 1,
// at its offset in the printed file), between begin and finish, as a search
// whose matcher matches every line would. False when a call fails or the
// sink asks to stop.
template <typename Sink>
bool feed_every_line(const searcher::LineSearcher& searcher, Sink& sink, const std::vector<std::string>& pool) {
  if (!sink.begin(searcher).ok()) return false;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < kPrintedLineCount; ++i) {
    const std::string& line = pool[i % pool.size()];
    const printer::testing::TestMatchedLines event{matcher::LineTerminator(), line, offset, i + 1, line, 0,
                                                   line.size()};
    auto answer = sink.matched(searcher, event);
    if (!answer.ok() || !answer.value()) return false;
    offset += line.size();
  }
  return sink.finish(searcher, printer::testing::TestFinish{offset, std::nullopt}).ok();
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

// Times the shell `command` of the peer `name` once per iteration, counting
// kPrintedBytes per iteration. Before timing, `probe` (when not empty) must
// succeed, showing the peer is installed, and `command` runs once, putting
// the file it reads in the page cache; when either fails, `state` is marked
// skipped with "<name> is not available: the peer did not run". A timed run
// that fails marks it "<name> failed".
inline void time_peer_command(benchmark::State& state, std::string_view name, const std::string& probe,
                              const std::string& command) {
  if ((!probe.empty() && std::system(probe.c_str()) != 0) || std::system(command.c_str()) != 0) {
    state.SkipWithError((std::string(name) + " is not available: the peer did not run").c_str());
    return;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError((std::string(name) + " failed").c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

// The run settings of every benchmark over the printed file: three
// iterations (each moves the whole GiB), wall-clock time, in milliseconds.
inline void printed_runs(benchmark::internal::Benchmark* run) {
  run->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace zk::bench
