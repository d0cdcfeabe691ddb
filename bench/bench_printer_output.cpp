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

#include <string>
#include <vector>

#include "bench/printed_lines.h"
#include "platform/descriptor.h"
#include "printer/counting_writer.h"
#include "printer/print_buffer.h"
#include "printer/stdout_stream.h"

namespace {

using zk::printer::byte_span;
using zk::printer::ColorChoice;
using zk::printer::CountingWriter;
using zk::printer::PrintBuffer;
using zk::printer::StdoutStream;

using zk::bench::kPrintedBytes;
using zk::bench::kPrintedLineCount;

constexpr std::size_t kLinesPerFile = (std::size_t{1} << 20) / zk::bench::kPrintedLineLength;

const std::vector<std::string>& lines() {
  static const std::vector<std::string> pool = zk::bench::printable_lines(26);
  return pool;
}

// The file of the lines, written at the first call and removed at exit.
const std::string& text_file() {
  static zk::bench::PrintedLinesFile file("zk_bench_printer_output");
  return file.path(lines());
}

void BM_CountingWriterOverStdoutStreamIntoPipe(benchmark::State& state) {
  const auto& pool = lines();
  zk::platform::ignore_broken_pipe_signal();
  for (auto _ : state) {
    zk::bench::with_drained_pipe(state, [&](int descriptor) {
      CountingWriter<StdoutStream> writer(StdoutStream(descriptor, StdoutStream::Buffering::Block, ColorChoice::Never));
      for (std::size_t i = 0; i < kPrintedLineCount; ++i) {
        if (!writer.write_all(pool[i % pool.size()]).ok()) state.SkipWithError("write failed");
      }
      if (!writer.flush().ok()) state.SkipWithError("flush failed");
      benchmark::DoNotOptimize(writer.file_count());
    });
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_CountingWriterIntoPrintBuffer(benchmark::State& state) {
  const auto& pool = lines();
  CountingWriter<PrintBuffer> writer(PrintBuffer::plain());
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPrintedLineCount; ++i) {
      if (i % kLinesPerFile == 0) {
        writer.inner().clear();
        writer.start_file();
      }
      (void)writer.write_all(pool[i % pool.size()]);
    }
    benchmark::DoNotOptimize(writer.inner().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPrintedBytes));
}

void BM_CatIntoPipe(benchmark::State& state) {
  zk::bench::time_peer_command(state, "cat", "", "cat '" + text_file() + "' | cat > /dev/null");
}

BENCHMARK(BM_CountingWriterOverStdoutStreamIntoPipe)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_CountingWriterIntoPrintBuffer)->Apply(zk::bench::printed_runs);
BENCHMARK(BM_CatIntoPipe)->Apply(zk::bench::printed_runs);

}  // namespace

BENCHMARK_MAIN();
