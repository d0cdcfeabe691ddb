// Decoding throughput of the transcoding reader on 256 MiB inputs in
// windows-1252, Shift_JIS, gb18030, EUC-KR and UTF-16LE, against glibc's
// iconv (in process, into a 1 MiB buffer) and Node's TextDecoder (a child
// process that decodes the same bytes in 1 MiB pieces with `stream: true`
// and reports the time of its decoding alone) on the same inputs in the same
// run. Throughput is counted in input bytes.
//
// The inputs are generated text: lines of 40 to 100 bytes of words, about
// one character in six ASCII (spaces, digits, punctuation) and the rest from
// the encoding's common repertoire (Latin-1 letters; JIS X 0208 kana and
// kanji; GB 2312 hanzi; KS X 1001 Hangul; CJK and Latin in UTF-16), so that
// every peer decodes every byte without error. Each is written to /tmp once
// for Node and removed at exit.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "searcher/encoding/transcoding_reader.h"
#include "searcher/readers.h"

namespace {

using zk::searcher::SliceReader;
using zk::searcher::encoding::DecodeSettings;
using zk::searcher::encoding::Encoding;
using zk::searcher::encoding::TranscodingReader;

constexpr std::size_t kInputBytes = std::size_t{256} << 20;

std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

enum class Kind { Windows1252, ShiftJis, Gb18030, EucKr, Utf16Le };

// Appends one character of the encoding's common repertoire.
void append_character(Kind kind, std::uint64_t r, std::string& out) {
  const auto byte = [&](unsigned b) { out += static_cast<char>(b); };
  switch (kind) {
    case Kind::Windows1252: byte(0xC0 + r % 0x40); return;
    case Kind::ShiftJis:
      if (r % 3 == 0) {
        byte(0x82);  // hiragana
        byte(0x9F + (r >> 8) % 0x53);
      } else {
        byte(0x89 + (r >> 8) % 0x0F);  // level-1 kanji rows
        byte(0x40 + (r >> 16) % 0x3F);
      }
      return;
    case Kind::Gb18030:
      byte(0xB0 + r % 0x27);
      byte(0xA1 + (r >> 8) % 0x5E);
      return;
    case Kind::EucKr:
      byte(0xB0 + r % 0x17);
      byte(0xA1 + (r >> 8) % 0x5E);
      return;
    case Kind::Utf16Le: {
      const unsigned unit = r % 4 == 0 ? 0xC0 + (r >> 8) % 0x40 : 0x4E00 + (r >> 8) % 0x5000;
      byte(unit & 0xFF);
      byte(unit >> 8);
      return;
    }
  }
}

void append_ascii(Kind kind, char c, std::string& out) {
  out += c;
  if (kind == Kind::Utf16Le) out += '\0';
}

// The input of `kind`; only the last asked for is kept.
const std::string& input(Kind kind) {
  static Kind kept = Kind::Windows1252;
  static std::string text;
  if (!text.empty() && kept == kind) return text;
  kept = kind;
  text.clear();
  text.reserve(kInputBytes + 256);
  std::uint64_t state = 0x9e3779b97f4a7c15u + static_cast<unsigned>(kind);
  std::size_t line = 0;
  std::size_t line_length = 70;
  while (text.size() < kInputBytes) {
    const std::uint64_t r = next_random(state);
    const unsigned word = 1 + r % 6;
    for (unsigned i = 0; i < word; ++i) append_character(kind, next_random(state), text);
    line += word;
    if (line >= line_length) {
      append_ascii(kind, '\n', text);
      line = 0;
      line_length = 20 + next_random(state) % 30;
    } else {
      append_ascii(kind, r % 7 == 0 ? static_cast<char>('0' + r % 10) : ' ', text);
    }
  }
  text.resize(kind == Kind::Utf16Le ? kInputBytes & ~std::size_t{1} : kInputBytes);
  // Keep whole characters: cut back to the last ASCII byte.
  while (!text.empty() && static_cast<unsigned char>(text.back()) >= 0x80 && kind != Kind::Utf16Le) text.pop_back();
  return text;
}

Encoding encoding_of(Kind kind) {
  switch (kind) {
    case Kind::Windows1252: return Encoding::Windows1252;
    case Kind::ShiftJis: return Encoding::ShiftJis;
    case Kind::Gb18030: return Encoding::Gb18030;
    case Kind::EucKr: return Encoding::EucKr;
    case Kind::Utf16Le: return Encoding::Utf16Le;
  }
  return Encoding::Utf8;
}

const char* iconv_name(Kind kind) {
  switch (kind) {
    case Kind::Windows1252: return "CP1252";
    case Kind::ShiftJis: return "SHIFT_JIS";
    case Kind::Gb18030: return "GB18030";
    case Kind::EucKr: return "EUC-KR";
    case Kind::Utf16Le: return "UTF-16LE";
  }
  return "";
}

const char* node_label(Kind kind) {
  switch (kind) {
    case Kind::Windows1252: return "windows-1252";
    case Kind::ShiftJis: return "shift_jis";
    case Kind::Gb18030: return "gb18030";
    case Kind::EucKr: return "euc-kr";
    case Kind::Utf16Le: return "utf-16le";
  }
  return "";
}

void BM_Zk(benchmark::State& state, Kind kind) {
  const std::string& text = input(kind);
  DecodeSettings settings;
  settings.encoding = encoding_of(kind);
  std::vector<char> work(8192);
  std::vector<char> out(1 << 16);
  std::size_t produced = 0;
  for (auto _ : state) {
    SliceReader slice(text);
    TranscodingReader<SliceReader> reader(slice, settings, work);
    for (;;) {
      auto n = reader.read(out);
      if (!n.ok() || n.value() == 0) break;
      produced += n.value();
    }
    benchmark::DoNotOptimize(produced);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Iconv(benchmark::State& state, Kind kind) {
  const std::string& text = input(kind);
  iconv_t cd = ::iconv_open("UTF-8", iconv_name(kind));
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv does not know the encoding");
    return;
  }
  std::vector<char> out(1 << 20);
  for (auto _ : state) {
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    while (in_left > 0) {
      char* o = out.data();
      std::size_t out_left = out.size();
      if (::iconv(cd, &in, &in_left, &o, &out_left) == static_cast<std::size_t>(-1) && errno != E2BIG) {
        state.SkipWithError("iconv failed on the input");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  ::iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

constexpr const char* kNodeScript = R"js(
const fs = require('fs');
const bytes = fs.readFileSync(process.argv[2]);
const label = process.argv[3];
let total = 0;
const start = process.hrtime.bigint();
const decoder = new TextDecoder(label);
for (let pos = 0; pos < bytes.length; pos += 1 << 20) {
  total += decoder.decode(bytes.subarray(pos, pos + (1 << 20)), {stream: true}).length;
}
total += decoder.decode().length;
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
process.stdout.write(seconds + ' ' + total + '\n');
)js";

struct TempFiles {
  std::string dir;
  TempFiles() {
    const char* tmp = std::getenv("TMPDIR");
    dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/zk_bench_encoding_" + std::to_string(std::rand());
    std::system(("mkdir -p " + dir).c_str());
    std::ofstream(dir + "/decode.js") << kNodeScript;
  }
  ~TempFiles() { std::system(("rm -rf " + dir).c_str()); }
};

TempFiles& temp_files() {
  static TempFiles files;
  return files;
}

void BM_Node(benchmark::State& state, Kind kind) {
  if (std::system("command -v node > /dev/null 2>&1") != 0) {
    state.SkipWithError("node is not installed");
    return;
  }
  const std::string& text = input(kind);
  const std::string path = temp_files().dir + "/" + node_label(kind);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  const std::string command = "node " + temp_files().dir + "/decode.js " + path + " " + node_label(kind);
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    double seconds = 0;
    if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) {
      if (pipe != nullptr) ::pclose(pipe);
      state.SkipWithError("node failed");
      break;
    }
    ::pclose(pipe);
    state.SetIterationTime(seconds);
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

#define ZK_ENCODING_BENCH(name, kind)                                                                         \
  BENCHMARK_CAPTURE(BM_Zk, name, kind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);       \
  BENCHMARK_CAPTURE(BM_Iconv, name, kind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);    \
  BENCHMARK_CAPTURE(BM_Node, name, kind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)

ZK_ENCODING_BENCH(windows1252, Kind::Windows1252);
ZK_ENCODING_BENCH(shift_jis, Kind::ShiftJis);
ZK_ENCODING_BENCH(gb18030, Kind::Gb18030);
ZK_ENCODING_BENCH(euc_kr, Kind::EucKr);
ZK_ENCODING_BENCH(utf16le, Kind::Utf16Le);

}  // namespace

BENCHMARK_MAIN();
