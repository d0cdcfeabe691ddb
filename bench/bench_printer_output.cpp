// Output throughput of the printers' writers: 1 GiB of text, 80-byte lines
// written one by one through a CountingWriter
//   - over a block-buffered StdoutStream whose descriptor is a pipe, drained
//     by a thread that reads 128 KiB at a time and drops what it reads;
//   - over a PrintBuffer, emptied after every 1 MiB "file" as a parallel
//     search empties it after each file;
// against `cat` of a file holding the same bytes (page-cached, written
// before timing) into a pipe drained by a second `cat` writing to /dev/null,
// in the same run. Each iteration moves the whole GiB.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "printer/counting_writer.h"
#include "printer/print_buffer.h"
#include "printer/stdout_stream.h"

namespace {

using zk::printer::byte_span;
using zk::printer::ColorChoice;
using zk::printer::CountingWriter;
using zk::printer::PrintBuffer;
using zk::printer::StdoutStream;

constexpr std::size_t kLineLength = 80;
constexpr std::size_t kLineCount = (std::size_t{1} << 30) / kLineLength;
constexpr std::size_t kTotalBytes = kLineCount * kLineLength;
constexpr std::size_t kLinesPerFile = (std::size_t{1} << 20) / kLineLength;

// 4096 distinct lines of 79 printable bytes and a newline, reused in turn.
const std::vector<std::string>& lines() {
  static const std::vector<std::string> pool = [] {
    std::mt19937 random(26);
    std::vector<std::string> result;
    for (int i = 0; i < 4096; ++i) {
      std::string line;
      for (std::size_t j = 0; j + 1 < kLineLength; ++j) line += static_cast<char>(' ' + random() % 95);
      line += '\n';
      result.push_back(std::move(line));
    }
    return result;
  }();
  return pool;
}

const std::string& text_file() {
  static const std::string path = [] {
    const auto file = std::filesystem::temp_directory_path() / "zk_bench_printer_output.txt";
    std::ofstream out(file, std::ios::binary);
    const auto& pool = lines();
    for (std::size_t i = 0; i < kLineCount; ++i) out << pool[i % pool.size()];
    return file.string();
  }();
  return path;
}

void BM_CountingWriterOverStdoutStreamIntoPipe(benchmark::State& state) {
  const auto& pool = lines();
  zk::platform::ignore_broken_pipe_signal();
  for (auto _ : state) {
    auto pipe = zk::platform::make_pipe();
    if (!pipe.ok()) {
      state.SkipWithError("no pipe");
      return;
    }
    const auto ends = pipe.value();
    std::thread drainer([read_end = ends.read_end] {
      std::vector<char> buffer(128 * 1024);
      for (;;) {
        auto count = zk::platform::read_retrying(read_end, buffer);
        if (!count.ok() || count.value() == 0) return;
      }
    });
    {
      CountingWriter<StdoutStream> writer(StdoutStream(ends.write_end, StdoutStream::Buffering::Block, ColorChoice::Never));
      for (std::size_t i = 0; i < kLineCount; ++i) {
        if (!writer.write_all(pool[i % pool.size()]).ok()) state.SkipWithError("write failed");
      }
      if (!writer.flush().ok()) state.SkipWithError("flush failed");
      benchmark::DoNotOptimize(writer.file_count());
    }
    zk::platform::close_descriptor(ends.write_end);
    drainer.join();
    zk::platform::close_descriptor(ends.read_end);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

void BM_CountingWriterIntoPrintBuffer(benchmark::State& state) {
  const auto& pool = lines();
  CountingWriter<PrintBuffer> writer(PrintBuffer::plain());
  for (auto _ : state) {
    for (std::size_t i = 0; i < kLineCount; ++i) {
      if (i % kLinesPerFile == 0) {
        writer.inner().clear();
        writer.start_file();
      }
      (void)writer.write_all(pool[i % pool.size()]);
    }
    benchmark::DoNotOptimize(writer.inner().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

void BM_CatIntoPipe(benchmark::State& state) {
  const std::string command = "cat '" + text_file() + "' | cat > /dev/null";
  // Read once so the file is in the page cache before timing.
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("cat is not available: the peer did not run");
    return;
  }
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

BENCHMARK(BM_CountingWriterOverStdoutStreamIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountingWriterIntoPrintBuffer)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatIntoPipe)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::temp_directory_path() / "zk_bench_printer_output.txt", ignored);
  return 0;
}
