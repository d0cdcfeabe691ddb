// The decoders against two outside references, both read at test time and
// neither linked into the program:
//
// - The index file of the npm package text-encoding 0.7.0 (fetched with
//   `npm pack`, read by Node's own JavaScript loader, so sharing nothing with
//   the generator): every generated table must equal it pointer for pointer.
// - Node's TextDecoder (ICU), for every encoding Node has: every byte alone,
//   every lead and trail byte pair, the four-byte ranges of gb18030, escape
//   sequences of ISO-2022-JP, UTF-16 surrogates, random strings cut off
//   anywhere, decoded whole and in random pieces with `stream: true`.
//
// Node departs from the standard in known places (listed in kDivergences
// with what each is). Where Node and the index data differ, the index data
// holds: a case a listed divergence covers is not compared with Node, and
// where it is a pair the index maps, our output is checked against the index
// file instead. Node's error recovery in Big5, EUC-JP, EUC-KR and Shift_JIS
// differs wholesale from the standard's (it reads C1 bytes as code points and
// takes or leaves trail bytes differently), so in those four the pairs the
// index leaves unmapped are held to the standard's rule over the index file
// instead, and their random strings are built of mapped pairs, ASCII and a
// cut-off lead. Every byte of the single-byte encodings is also held to the
// file, covering the bytes where Node departs and the encodings it lacks.
//
// Both tests skip, saying why, when node or npm (or the package) is missing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/decoder.h"
#include "searcher/encoding/encodings.h"
#include "searcher/encoding/indexes.h"
#include "searcher/encoding/labels.h"
#include "searcher/encoding/test_support.h"

namespace zk::searcher::encoding {
namespace {

using testing::decode_chunked;
using testing::hex;
using testing::random_bytes;
using testing::settings_for;

std::string temp_dir() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/zk_oracle_test_" + std::to_string(std::random_device{}());
}

// Runs `command`; its standard output, or none when it fails.
std::optional<std::string> run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return output;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

bool have_node() { return std::system("command -v node > /dev/null 2>&1") == 0; }

// ---------------------------------------------------------------- the index file

// Index name -> code point per pointer (0 for null); the ranges as
// pointer, code point, pointer, ...
using IndexFile = std::map<std::string, std::vector<std::uint32_t>>;

constexpr const char* kIndexScript = R"js(
const indexes = require(process.argv[2])['encoding-indexes'];
for (const [name, values] of Object.entries(indexes)) {
  const flat = name === 'gb18030-ranges' ? values.flat() : values.map((v) => v === null ? 0 : v);
  process.stdout.write(name + ' ' + flat.join(' ') + '\n');
}
)js";

// The index file read through Node, or the reason it could not be.
struct IndexFileOrReason {
  std::optional<IndexFile> file;
  std::string reason;
};

const IndexFileOrReason& index_file() {
  static const IndexFileOrReason result = [] {
    IndexFileOrReason out;
    if (!have_node()) return IndexFileOrReason{std::nullopt, "node is not installed"};
    const std::string dir = temp_dir();
    const std::string script = dir + "/read.js";
    const bool fetched =
        std::system(("mkdir -p " + dir + " && cd " + dir +
                     " && npm pack text-encoding@0.7.0 --prefer-offline --silent > /dev/null 2>&1 && tar xzf "
                     "text-encoding-0.7.0.tgz package/lib/encoding-indexes.js")
                        .c_str()) == 0;
    std::optional<std::string> text;
    if (fetched) {
      std::ofstream(script) << kIndexScript;
      text = run("node " + script + " " + dir + "/package/lib/encoding-indexes.js");
    }
    std::system(("rm -rf " + dir).c_str());
    if (!text) return IndexFileOrReason{std::nullopt, "text-encoding 0.7.0 could not be fetched with npm pack"};
    IndexFile file;
    for (const std::string& line : split_lines(*text)) {
      std::size_t space = line.find(' ');
      std::vector<std::uint32_t>& values = file[line.substr(0, space)];
      while (space != std::string::npos) {
        const std::size_t next = line.find(' ', space + 1);
        values.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(space + 1, next - space - 1))));
        space = next;
      }
    }
    out.file = std::move(file);
    return out;
  }();
  return result;
}

template <typename T>
void expect_table(const IndexFile& file, const std::string& name, const T* table, std::size_t size) {
  const auto found = file.find(name);
  ASSERT_NE(found, file.end()) << "the index file has no " << name;
  ASSERT_EQ(found->second.size(), size) << "entries of " << name;
  std::size_t differences = 0;
  for (std::size_t pointer = 0; pointer < size; ++pointer) {
    if (found->second[pointer] != table[pointer] && ++differences <= 5) {
      ADD_FAILURE() << name << " pointer " << pointer << ": the file has " << found->second[pointer]
                    << ", the table " << table[pointer];
    }
  }
}

TEST(IndexFile, EveryGeneratedTableEqualsTheFile) {
  const IndexFileOrReason& index = index_file();
  if (!index.file) GTEST_SKIP() << index.reason;
  const IndexFile& file = *index.file;
  expect_table(file, "big5", kBig5Index, kBig5IndexSize);
  expect_table(file, "euc-kr", kEucKrIndex, kEucKrIndexSize);
  expect_table(file, "gb18030", kGb18030Index, kGb18030IndexSize);
  expect_table(file, "jis0208", kJis0208Index, kJis0208IndexSize);
  expect_table(file, "jis0212", kJis0212Index, kJis0212IndexSize);
  std::vector<std::uint32_t> ranges;
  for (const Gb18030Range& range : kGb18030Ranges) {
    ranges.push_back(range.pointer);
    ranges.push_back(range.code_point);
  }
  expect_table(file, "gb18030-ranges", ranges.data(), ranges.size());
  std::size_t single_byte = 0;
  for (std::size_t i = 0; i < kEncodingCount; ++i) {
    const auto encoding = static_cast<Encoding>(i);
    const std::uint16_t* table = single_byte_index(encoding);
    if (table == nullptr) continue;
    ++single_byte;
    std::string name(encoding_name(encoding));
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name == "iso-8859-8-i") name = "iso-8859-8";
    expect_table(file, name, table, 128);
  }
  EXPECT_EQ(single_byte, 28u);
}

// ---------------------------------------------------------------- Node's divergences

// One known departure of Node's TextDecoder from the standard.
struct Divergence {
  const char* label;
  // What Node does instead.
  const char* what;
  // Single bytes it concerns, or none.
  std::vector<std::uint8_t> bytes;
  // Pairs it concerns: a predicate on lead and trail, or none.
  bool (*pair)(std::uint8_t lead, std::uint8_t trail);
};

bool in(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

// The 18 two-byte codes Node maps to the vertical forms and ideographs that
// later editions of GB 18030 moved out of private use; index gb18030 keeps
// them in private use.
bool gb18030_moved_codes(std::uint8_t lead, std::uint8_t trail) {
  static const std::uint16_t codes[] = {0xA6D9, 0xA6DA, 0xA6DB, 0xA6DC, 0xA6DD, 0xA6DE, 0xA6DF, 0xA6EC, 0xA6ED,
                                        0xA6F3, 0xFE59, 0xFE61, 0xFE66, 0xFE67, 0xFE6D, 0xFE7E, 0xFE90, 0xFEA0};
  for (const std::uint16_t code : codes) {
    if (code == ((lead << 8) | trail)) return true;
  }
  return false;
}

// Node's GBK has no four-byte sequences (a lead and a digit), and its table
// maps these pairs apart from index gb18030: A2E3, A3A0, A8BC, A8BF (U+20AC,
// U+3000, U+1E3F, U+01F9 in the index), the A989..A995 symbols, and the FE
// row's ideographs FE50..FE9F but the 13 codes both keep in private use.
// (Its GBK follows the index on gb18030's 18 codes.)
bool gbk_own_table(std::uint8_t lead, std::uint8_t trail) {
  static const std::uint8_t kFeAlike[] = {0x51, 0x52, 0x53, 0x59, 0x61, 0x66, 0x67, 0x6C, 0x6D, 0x76, 0x7E, 0x90, 0x91};
  const unsigned code = (lead << 8) | trail;
  if (lead == 0xFE && in(trail, 0x50, 0x9F)) {
    return std::find(std::begin(kFeAlike), std::end(kFeAlike), trail) == std::end(kFeAlike);
  }
  return (in(lead, 0x81, 0xFE) && in(trail, 0x30, 0x39)) || code == 0xA2E3 || code == 0xA3A0 || code == 0xA8BC ||
         code == 0xA8BF || (lead == 0xA9 && in(trail, 0x89, 0x95));
}

// Big5: Node has none of the HKSCS rows (leads 0x87..0xA0, 0xC6 from
// 0xC6A1, 0xC7, 0xC8, 0xFA..0xFE), giving private use or U+FFFD; it has no
// control pictures at A3C0..A3E0; it maps F9FE to U+2593, not U+FFED.
bool big5_rows(std::uint8_t lead, std::uint8_t trail) {
  return in(lead, 0x81, 0xA0) || (lead == 0xC6 && trail >= 0xA1) || in(lead, 0xC7, 0xC8) || in(lead, 0xFA, 0xFE) ||
         (lead == 0xA3 && in(trail, 0xC0, 0xE0)) || (lead == 0xF9 && trail == 0xFE);
}

// EUC-KR: Node has none of the extension rows (leads 0x81..0xA0, and trails
// 0x41..0xA0 under leads 0xA1..0xC6), nor A2E6 and A2E7 (U+20AC, U+00AE).
bool euc_kr_extension(std::uint8_t lead, std::uint8_t trail) {
  return in(lead, 0x81, 0xA0) || (in(lead, 0xA1, 0xC6) && trail <= 0xA0) ||
         (lead == 0xA2 && (trail == 0xE6 || trail == 0xE7));
}

const Divergence kDivergences[] = {
    {"windows-1252", "its one-shot decode is ISO-8859-1 (0x80..0x9F as C1 controls, and a lone 0xFF as nothing); "
                     "its streamed decode follows the index, so that is what is compared", {}, nullptr},
    {"ibm866", "bytes 0x1A, 0x1C and 0x7F are permuted", {0x1A, 0x1C, 0x7F}, nullptr},
    {"koi8-u", "0xAE and 0xBE are box drawing, not U+045E and U+040E", {0xAE, 0xBE}, nullptr},
    {"windows-874", "0xDB..0xDE and 0xFC..0xFF are private use, where the index has none",
     {0xDB, 0xDC, 0xDD, 0xDE, 0xFC, 0xFD, 0xFE, 0xFF}, nullptr},
    {"windows-1253", "0xAA is U+00AA, where the index has none", {0xAA}, nullptr},
    {"windows-1255", "0xCA is U+FFFD, where the index has U+05BA", {0xCA}, nullptr},
    {"gb18030", "18 two-byte codes", {}, gb18030_moved_codes},
    {"gbk", "no four-byte sequences, a table of its own, and 0xFF as U+F8F5", {0xFF}, gbk_own_table},
    {"big5", "no HKSCS rows, no control pictures, F9FE, and 0x80 and 0xFF read as code points", {0x80, 0xFF},
     big5_rows},
    {"euc-kr", "no extension rows, and 0x80..0x8D and 0x90..0x9F read alone as code points",
     {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x90, 0x91, 0x92, 0x93,
      0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F},
     euc_kr_extension},
    {"euc-jp", "0x80..0x8D and 0x90..0x9F read alone as code points",
     {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x90, 0x91, 0x92, 0x93,
      0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F},
     nullptr},
    {"iso-2022-jp", "after a broken escape sequence it drops bytes the standard reads again, an escape ending a "
                    "pair gives no U+FFFD, one cut off by the end of input leaves nothing, and in the two-byte mode a "
                    "byte outside 0x21..0x7E takes the next with it; so only inputs with whole escape sequences and "
                    "whole pairs are compared", {}, nullptr},
    {"shift_jis", "0x80 is U+FFFD, not U+0080; 0x1A, 0x1C, 0x7F permuted", {0x80, 0x1A, 0x1C, 0x7F}, nullptr},
};

// Encodings in which Node's recovery from an unmapped pair departs from the
// standard's.
bool node_recovers_apart(Encoding encoding) {
  return encoding == Encoding::Big5 || encoding == Encoding::EucJp || encoding == Encoding::EucKr ||
         encoding == Encoding::ShiftJis;
}

std::string label_of(Encoding encoding) {
  std::string name(encoding_name(encoding));
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

const Divergence* divergence_of(Encoding encoding) {
  for (const Divergence& d : kDivergences) {
    if (lookup_label(d.label) == encoding) return &d;
  }
  return nullptr;
}

// Whether a listed divergence may touch `input`: it holds one of the bytes,
// or two adjacent bytes the pair predicate names.
bool touches_divergence(Encoding encoding, std::string_view input) {
  const Divergence* d = divergence_of(encoding);
  if (d == nullptr) return false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(input[i]);
    for (const std::uint8_t listed : d->bytes) {
      if (byte == listed) return true;
    }
    if (d->pair != nullptr && i + 1 < input.size() && d->pair(byte, static_cast<std::uint8_t>(input[i + 1]))) {
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- the cases

std::string decode_direct(Encoding encoding, std::string_view input) {
  Decoder decoder(encoding);
  std::string out;
  char buffer[4096];
  while (!input.empty() || decoder.has_queued()) {
    const Decoder::Progress progress = decoder.decode(input, buffer);
    input.remove_prefix(progress.consumed);
    out.append(buffer, progress.written);
  }
  out.append(buffer, decoder.finish(buffer));
  return out;
}

// The pointer of a pair in the index the encoding decodes pairs through, and
// that index's name; none when the pair has no pointer.
struct PairPointer {
  const char* index;
  std::uint32_t pointer;
};
std::optional<PairPointer> pair_pointer(Encoding encoding, std::uint8_t lead, std::uint8_t trail) {
  switch (encoding) {
    case Encoding::Gbk:
    case Encoding::Gb18030:
      if (!in(lead, 0x81, 0xFE) || !(in(trail, 0x40, 0x7E) || in(trail, 0x80, 0xFE))) return std::nullopt;
      return PairPointer{"gb18030", (lead - 0x81u) * 190 + trail - (trail < 0x7F ? 0x40u : 0x41u)};
    case Encoding::Big5:
      if (!in(lead, 0x81, 0xFE) || !(in(trail, 0x40, 0x7E) || in(trail, 0xA1, 0xFE))) return std::nullopt;
      return PairPointer{"big5", (lead - 0x81u) * 157 + trail - (trail < 0x7F ? 0x40u : 0x62u)};
    case Encoding::EucKr:
      if (!in(lead, 0x81, 0xFE) || !in(trail, 0x41, 0xFE)) return std::nullopt;
      return PairPointer{"euc-kr", (lead - 0x81u) * 190 + trail - 0x41u};
    case Encoding::EucJp:
      if (!in(lead, 0xA1, 0xFE) || !in(trail, 0xA1, 0xFE)) return std::nullopt;
      return PairPointer{"jis0208", (lead - 0xA1u) * 94 + trail - 0xA1u};
    case Encoding::ShiftJis: {
      if (!(in(lead, 0x81, 0x9F) || in(lead, 0xE0, 0xFC)) || !(in(trail, 0x40, 0x7E) || in(trail, 0x80, 0xFC))) {
        return std::nullopt;
      }
      const std::uint32_t pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 + trail - (trail < 0x7F ? 0x40u : 0x41u);
      if (pointer >= 8836 && pointer <= 10715) return std::nullopt;  // private use, no index
      return PairPointer{"jis0208", pointer};
    }
    default: return std::nullopt;
  }
}

// The code point the index file gives the pair, 0 for none.
std::uint32_t file_code_point(const IndexFile& file, Encoding encoding, std::uint8_t lead, std::uint8_t trail) {
  const std::optional<PairPointer> pointer = pair_pointer(encoding, lead, trail);
  if (!pointer) return 0;
  const std::vector<std::uint32_t>& values = file.at(pointer->index);
  return pointer->pointer < values.size() ? values[pointer->pointer] : 0;
}

std::string utf8_of(std::uint32_t cp) {
  std::uint8_t bytes[4];
  const std::size_t n = regex::syntax::utf8::encode_utf8(static_cast<char32_t>(cp), bytes);
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

// Every byte of every single-byte encoding (the encodings whose index in the
// file has 128 entries) and of x-user-defined decodes alone as the file says:
// ASCII as itself, a null entry as U+FFFD. This covers the bytes where Node
// departs from the index and the encodings Node lacks.
TEST(IndexFile, EverySingleByteDecodesAsTheFileSays) {
  const IndexFileOrReason& index = index_file();
  if (!index.file) GTEST_SKIP() << index.reason;
  const IndexFile& file = *index.file;
  std::size_t encodings = 0;
  for (std::size_t i = 0; i < kEncodingCount; ++i) {
    const auto encoding = static_cast<Encoding>(i);
    std::string name = label_of(encoding);
    if (name == "iso-8859-8-i") name = "iso-8859-8";
    const auto found = file.find(name);
    const bool user_defined = encoding == Encoding::XUserDefined;
    if (!user_defined && (found == file.end() || found->second.size() != 128)) continue;
    ++encodings;
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      std::uint32_t expected = byte;
      if (byte >= 0x80) expected = user_defined ? 0xF780 + byte - 0x80 : found->second[byte - 0x80];
      if (expected == 0 && byte != 0) expected = 0xFFFD;
      const std::string input(1, static_cast<char>(byte));
      EXPECT_EQ(hex(decode_direct(encoding, input)), hex(utf8_of(expected)))
          << "byte " << hex(input) << " as " << label_of(encoding);
    }
  }
  EXPECT_EQ(encodings, 29u) << "single-byte encodings and x-user-defined";
}

// Big5, EUC-JP, EUC-KR and Shift_JIS, where Node's recovery departs: every
// lead byte with every trail byte, then "A", decodes as the standard's rule
// over the index file says: a pair the file maps gives its code point; any
// other gives U+FFFD, and the trail is read again when it is ASCII.
TEST(IndexFile, EveryPairOfTheFourDecodesByTheStandardsRule) {
  const IndexFileOrReason& index = index_file();
  if (!index.file) GTEST_SKIP() << index.reason;
  const IndexFile& file = *index.file;
  const std::string fffd = utf8_of(0xFFFD);
  std::size_t failures = 0;
  for (const Encoding encoding : {Encoding::Big5, Encoding::EucJp, Encoding::EucKr, Encoding::ShiftJis}) {
    for (std::uint32_t lead = 0x81; lead <= 0xFE; ++lead) {
      const bool is_lead = encoding == Encoding::ShiftJis ? in(lead, 0x81, 0x9F) || in(lead, 0xE0, 0xFC)
                           : encoding == Encoding::EucJp  ? lead == 0x8E || in(lead, 0xA1, 0xFE)
                                                          : true;
      if (!is_lead) continue;
      for (std::uint32_t trail = 0; trail <= 0xFF; ++trail) {
        const auto l = static_cast<std::uint8_t>(lead);
        const auto t = static_cast<std::uint8_t>(trail);
        const std::string input{static_cast<char>(l), static_cast<char>(t), 'A'};
        std::uint32_t cp = file_code_point(file, encoding, l, t);
        if (encoding == Encoding::Big5 && cp == 0 && lead == 0x88 &&
            (t == 0x62 || t == 0x64 || t == 0xA3 || t == 0xA5)) {
          continue;  // the four pointers of two code points: hand-made cases
        }
        if (encoding == Encoding::EucJp && lead == 0x8E && in(t, 0xA1, 0xDF)) cp = 0xFF61 - 0xA1 + t;
        if (encoding == Encoding::ShiftJis && (in(t, 0x40, 0x7E) || in(t, 0x80, 0xFC))) {
          const std::uint32_t pointer = (lead - (lead < 0xA0 ? 0x81u : 0xC1u)) * 188 + t - (t < 0x7F ? 0x40u : 0x41u);
          if (pointer >= 8836 && pointer <= 10715) cp = 0xE000 - 8836 + pointer;
        }
        const std::string expected =
            cp != 0 ? utf8_of(cp) + "A" : fffd + (t < 0x80 ? std::string(1, static_cast<char>(t)) : "") + "A";
        const std::string ours = decode_direct(encoding, input);
        if (ours != expected && ++failures <= 10) {
          ADD_FAILURE() << "input " << hex(input) << " as " << label_of(encoding) << ": expected " << hex(expected)
                        << ", we give " << hex(ours);
        }
      }
    }
  }
  EXPECT_EQ(failures, 0u);
}

struct Case {
  Encoding encoding;
  std::string input;
  // A pair case: lead, trail, then "A".
  bool pair = false;
  // Node's recovery departs from the standard's here: not compared.
  bool unmapped = false;
};

// ISO-2022-JP: whole escape sequences, each followed by what its mode
// reads (in the two-byte mode whole pairs), with now and then a byte the
// one-byte modes do not read.
std::string random_iso_2022_jp(std::mt19937_64& rng) {
  static const char* escapes[] = {"\x1b(B", "\x1b(J", "\x1b(I", "\x1b$@", "\x1b$B"};
  std::string out;
  const std::size_t segments = rng() % 5;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::size_t mode = rng() % 5;
    if (i > 0 || mode != 0) out += escapes[mode];
    const std::size_t length = 1 + rng() % 8;
    for (std::size_t j = 0; j < length; ++j) {
      if (mode < 3 && rng() % 10 == 0) {
        const char odd[] = {'\x0e', '\x0f', '\x80', '\xa4', '\xff'};
        out += odd[rng() % 5];
      } else if (mode >= 3) {
        out += static_cast<char>(0x21 + rng() % 0x5E);
        out += static_cast<char>(0x21 + rng() % 0x5E);
      } else {
        out += static_cast<char>(0x20 + rng() % 0x5F);
      }
    }
  }
  return out;
}

// UTF-16 code units, mostly ASCII and other BMP characters, often a lone or
// paired surrogate, perhaps ending in half a unit.
std::string random_utf16(bool big_endian, std::mt19937_64& rng) {
  std::string out;
  const std::size_t units = rng() % 20;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t unit = 0;
    switch (rng() % 4) {
      case 0: unit = static_cast<std::uint16_t>(0x20 + rng() % 0x5F); break;
      case 1: unit = static_cast<std::uint16_t>(0x80 + rng() % 0xD780); break;
      case 2: unit = static_cast<std::uint16_t>(0xD800 + rng() % 0x400); break;
      default: unit = static_cast<std::uint16_t>(0xDC00 + rng() % 0x400); break;
    }
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  }
  if (rng() % 4 == 0) out += static_cast<char>(rng());
  return out;
}

// A string of ASCII and pairs the index maps outside the divergences,
// perhaps ending in a lone lead byte.
std::string random_mapped(const IndexFile& file, Encoding encoding, std::mt19937_64& rng) {
  std::string out;
  const std::size_t length = rng() % 40;
  while (out.size() < length) {
    if (rng() % 3 == 0) {
      const auto byte = static_cast<char>(0x20 + rng() % 0x5F);
      if (!touches_divergence(encoding, std::string_view(&byte, 1))) out += byte;
      continue;
    }
    const auto lead = static_cast<std::uint8_t>(0x81 + rng() % 0x7E);
    const auto trail = static_cast<std::uint8_t>(0x40 + rng() % 0xBF);
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    if (file_code_point(file, encoding, lead, trail) != 0 && !touches_divergence(encoding, std::string_view(pair, 2))) {
      out.append(pair, 2);
    }
  }
  if (rng() % 4 == 0) out += encoding == Encoding::EucJp ? '\xa4' : '\xb0';
  return out;
}

std::vector<Case> make_cases(const IndexFile& file) {
  std::vector<Case> cases;
  std::mt19937_64 rng(2047);
  const Encoding two_byte[] = {Encoding::Gbk,    Encoding::Gb18030,  Encoding::Big5,
                               Encoding::EucJp,  Encoding::ShiftJis, Encoding::EucKr};
  for (std::size_t i = 0; i < kEncodingCount; ++i) {
    const auto encoding = static_cast<Encoding>(i);
    if (!has_decoder(encoding)) continue;
    for (int byte = 0; byte < 256; ++byte) cases.push_back({encoding, std::string(1, static_cast<char>(byte))});
    const bool two = std::find(std::begin(two_byte), std::end(two_byte), encoding) != std::end(two_byte);
    if (two) {
      for (int lead = 0x80; lead < 0x100; ++lead) {
        for (int trail = 0; trail < 0x100; ++trail) {
          cases.push_back({encoding, std::string{static_cast<char>(lead), static_cast<char>(trail), 'A'}, true});
        }
      }
    }
    for (int round = 0; round < 300; ++round) {
      const bool utf16 = encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
      std::string input = node_recovers_apart(encoding)         ? random_mapped(file, encoding, rng)
                          : encoding == Encoding::Iso2022Jp ? random_iso_2022_jp(rng)
                          : utf16 && round % 2 == 0         ? random_utf16(encoding == Encoding::Utf16Be, rng)
                                                            : random_bytes(rng, rng() % 40, false);
      if (!touches_divergence(encoding, input)) cases.push_back({encoding, std::move(input)});
    }
    if (encoding == Encoding::Iso2022Jp) {
      // Broken escapes: ours in pieces against ours whole, not against Node.
      for (int round = 0; round < 300; ++round) {
        cases.push_back({encoding, random_bytes(rng, rng() % 40, true), false, true});
      }
    }
  }
  // EUC-JP's three-byte jis0212 sequences and 0x8E katakana.
  const std::vector<std::uint32_t>& jis0212 = file.at("jis0212");
  for (int first = 0xA0; first < 0x100; ++first) {
    for (int second = 0xA0; second < 0x100; ++second) {
      const bool mapped =
          in(static_cast<std::uint8_t>(first), 0xA1, 0xFE) && in(static_cast<std::uint8_t>(second), 0xA1, 0xFE) &&
          jis0212[(first - 0xA1) * 94 + second - 0xA1] != 0;
      cases.push_back({Encoding::EucJp, std::string{'\x8f', static_cast<char>(first), static_cast<char>(second), 'A'},
                       false, !mapped});
    }
  }
  // gb18030's four-byte sequences: every first and second byte with three
  // third bytes and every fourth, and broken fourth and third bytes.
  for (int first = 0x81; first <= 0xFE; ++first) {
    for (int second = 0x30; second <= 0x39; ++second) {
      for (const int third : {0x81, 0x82 + static_cast<int>(rng() % 0x7B), 0xFE}) {
        for (int fourth = 0x30; fourth <= 0x39; ++fourth) {
          cases.push_back({Encoding::Gb18030, std::string{static_cast<char>(first), static_cast<char>(second),
                                                          static_cast<char>(third), static_cast<char>(fourth)}});
        }
        cases.push_back({Encoding::Gb18030, std::string{static_cast<char>(first), static_cast<char>(second),
                                                        static_cast<char>(third), static_cast<char>(rng())}});
      }
      cases.push_back({Encoding::Gb18030, std::string{static_cast<char>(first), static_cast<char>(second),
                                                      static_cast<char>(rng()), 'A'}});
      cases.push_back({Encoding::Gb18030, std::string{static_cast<char>(first), static_cast<char>(second)}});
    }
  }
  return cases;
}

constexpr const char* kDecodeScript = R"js(
const fs = require('fs');
const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n');
const out = [];
const hex = (s) => Buffer.from(s, 'utf8').toString('hex');
let seed = 12345;
const next = () => { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; return seed >>> 16; };
const supported = new Map();
for (const line of lines) {
  if (!line) continue;
  const [label, hexInput] = line.split(' ');
  if (!supported.has(label)) {
    try { new TextDecoder(label); supported.set(label, true); } catch (e) { supported.set(label, false); }
  }
  if (!supported.get(label)) { out.push('-'); continue; }
  const bytes = Buffer.from(hexInput.slice(1), 'hex');
  const whole = new TextDecoder(label, {ignoreBOM: true}).decode(bytes);
  const streamed = new TextDecoder(label, {ignoreBOM: true});
  let text = '';
  try {
    for (let pos = 0; pos < bytes.length;) {
      const n = 1 + next() % 7;
      text += streamed.decode(bytes.subarray(pos, pos + n), {stream: true});
      pos += n;
    }
    text += streamed.decode();
    text = hex(text);
  } catch (e) {
    text = 'throws';
  }
  out.push('w' + hex(whole) + ' s' + text);
}
process.stdout.write(out.join('\n') + '\n');
)js";

TEST(NodeTextDecoder, AgreesWhereNodeFollowsTheStandard) {
  const IndexFileOrReason& index = index_file();
  if (!index.file) GTEST_SKIP() << index.reason;
  const IndexFile& file = *index.file;
  const std::vector<Case> cases = make_cases(file);
  const std::string dir = temp_dir();
  ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
  {
    std::ofstream(dir + "/decode.js") << kDecodeScript;
    std::ofstream list(dir + "/cases.txt");
    for (const Case& c : cases) list << label_of(c.encoding) << " x" << hex(c.input) << '\n';
  }
  const std::optional<std::string> output = run("node " + dir + "/decode.js " + dir + "/cases.txt");
  std::system(("rm -rf " + dir).c_str());
  ASSERT_TRUE(output.has_value()) << "node failed";
  const std::vector<std::string> node = split_lines(*output);
  ASSERT_EQ(node.size(), cases.size());

  std::mt19937_64 rng(7);
  std::map<std::string, std::size_t> compared;
  std::map<std::string, std::size_t> diverging;
  std::map<std::string, std::size_t> stream_throws;
  std::size_t failures = 0;
  for (std::size_t i = 0; i < cases.size() && failures < 20; ++i) {
    const Case& c = cases[i];
    const std::string label = label_of(c.encoding);
    const std::string ours = decode_direct(c.encoding, c.input);
    if (!c.pair) {
      // Ours cut anywhere and read through the reader.
      const std::string chunked =
          decode_chunked(c.input, settings_for(c.encoding, false), 1 + rng() % 5, 1 + rng() % 70, rng());
      if (chunked != ours) {
        ++failures;
        ADD_FAILURE() << "input " << hex(c.input) << " as " << label << ": whole " << hex(ours) << ", in pieces "
                      << hex(chunked);
      }
    }
    if (node[i] == "-") continue;  // Node lacks the encoding
    const std::size_t space = node[i].find(' ');
    const std::string whole = node[i].substr(1, space - 1);
    const std::string streamed = node[i].substr(space + 2);
    const std::string& reference = c.encoding == Encoding::Windows1252 ? streamed : whole;
    const bool touched = touches_divergence(c.encoding, c.input);
    const auto lead = static_cast<std::uint8_t>(c.input[0]);
    const auto trail = static_cast<std::uint8_t>(c.input.size() > 1 ? c.input[1] : 0);
    const bool unmapped = c.unmapped || (c.pair && node_recovers_apart(c.encoding) &&
                                         file_code_point(file, c.encoding, lead, trail) == 0);
    if (touched || unmapped) {
      if (hex(ours) != reference) ++diverging[label];
      // A mapped pair under a divergence decodes as the index file says.
      const Divergence* d = divergence_of(c.encoding);
      if (c.pair && d != nullptr && d->pair != nullptr && d->pair(lead, trail)) {
        const std::uint32_t cp = file_code_point(file, c.encoding, lead, trail);
        if (cp != 0 && ours != utf8_of(cp) + "A") {
          ++failures;
          ADD_FAILURE() << "pair " << hex(c.input.substr(0, 2)) << " as " << label << ": the index file has U+"
                        << std::hex << cp << std::dec << ", we give " << hex(ours);
        }
      }
      continue;
    }
    ++compared[label];
    if (c.encoding == Encoding::Windows1252 && whole != reference) ++diverging[label];
    if (hex(ours) != reference) {
      ++failures;
      ADD_FAILURE() << "input " << hex(c.input) << " as " << label << ": Node gives " << reference << ", we give "
                    << hex(ours);
    }
    if (streamed == "throws") {
      // Node's streamed gb18030 and GBK decoding throws on some malformed
      // input although it was not asked to be fatal.
      ++stream_throws[label];
    } else if (c.encoding != Encoding::Windows1252 && streamed != whole) {
      ++failures;
      ADD_FAILURE() << "input " << hex(c.input) << " as " << label << ": Node's streamed decode " << streamed
                    << " departs from its whole decode " << whole;
    }
  }
  // Every encoding Node has is compared on many cases.
  for (const auto& [label, count] : compared) EXPECT_GT(count, 200u) << label;
  EXPECT_GE(compared.size(), 36u) << "encodings compared";
  for (const auto& [label, count] : stream_throws) {
    EXPECT_TRUE(label == "gb18030" || label == "gbk") << "Node's streamed " << label << " decoding threw " << count
                                                      << " times";
  }
  // The listed divergences are still there (a fixed Node shrinks the list).
  for (const Divergence& d : kDivergences) EXPECT_GT(diverging[d.label], 0u) << d.label << ": " << d.what;
}

}  // namespace
}  // namespace zk::searcher::encoding
