// Input transcoding: label lookup over the whole generated table, mark
// sniffing, lossy UTF-8, the UTF-16 decoders on hand-made cases, chunked
// against one-shot decoding, and against Node's TextDecoder (when node is
// installed) on random bytes read in random pieces.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/result.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/encoding/encodings.h"
#include "searcher/encoding/labels.h"
#include "searcher/encoding/lossy_utf8.h"
#include "searcher/encoding/transcoding_reader.h"
#include "searcher/encoding/test_support.h"
#include "searcher/encoding/utf16.h"

namespace zk::searcher::encoding {
namespace {

using platform::testing::ChunkedReader;

using testing::decode_whole;
using testing::hex;
using testing::read_all;
using testing::settings_for;

// ---------------------------------------------------------------- labels

std::string mixed_case(std::string_view label, std::mt19937_64& rng) {
  std::string out(label);
  for (char& c : out) {
    // Non-letters are left alone, and the generator is drawn from just for lowercase ASCII
    // letters.
    if (c >= 'a' && c <= 'z' && rng() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

TEST(Labels, EveryGeneratedLabelInAnyCaseWithWhitespaceAround) {
  std::mt19937_64 rng(9);
  // These cover the five characters stripped around a label: space, tab, line feed, form feed and
  // carriage return. Vertical tab is not among them, as the non-labels in the next test show.
  const char* spaces[] = {"", " ", "\t", "\n\f", "\r ", "  \t"};
  std::size_t replacement_labels = 0;
  for (const EncodingLabel& entry : kEncodingLabels) {
    EXPECT_EQ(lookup_label(entry.label), entry.encoding) << entry.label;
    const std::string dressed =
        std::string(spaces[rng() % 6]) + mixed_case(entry.label, rng) + spaces[rng() % 6];
    EXPECT_EQ(lookup_label(dressed), entry.encoding) << "label '" << dressed << "'";
    if (entry.encoding == Encoding::Replacement) ++replacement_labels;
  }
  // A fixed count, so a regenerated table that gains or loses a replacement label is noticed.
  EXPECT_EQ(replacement_labels, 5u);
  for (std::size_t i = 1; i < kLabelCount; ++i) {
    // The comparison is strict, so it rules out duplicate labels as well as a wrong order.
    EXPECT_LT(kEncodingLabels[i - 1].label, kEncodingLabels[i].label) << "the table is sorted";
  }
}

// Some labels name an encoding other than the one they spell: "latin1" is windows-1252, "utf-16"
// is little-endian, and "iso-2022-kr" is the replacement encoding, for which has_decoder answers
// false.
TEST(Labels, KnownLabelsAndNonLabels) {
  EXPECT_EQ(lookup_label("utf8"), Encoding::Utf8);
  EXPECT_EQ(lookup_label(" UTF-8 "), Encoding::Utf8);
  EXPECT_EQ(lookup_label("latin1"), Encoding::Windows1252);
  EXPECT_EQ(lookup_label("utf-16"), Encoding::Utf16Le);
  EXPECT_EQ(lookup_label("UTF-16BE"), Encoding::Utf16Be);
  EXPECT_EQ(lookup_label("sjis"), Encoding::ShiftJis);
  EXPECT_EQ(lookup_label("iso-2022-kr"), Encoding::Replacement);
  EXPECT_EQ(encoding_name(Encoding::Utf16Le), "UTF-16LE");
  EXPECT_EQ(encoding_name(Encoding::XUserDefined), "x-user-defined");
  // Near misses: a wrong digit or separator, a valid label with more text after it, and vertical
  // tabs, which are not stripped. An empty or all-blank text must give no encoding rather than a
  // default.
  const char* non_labels[] = {"", " ", "utf-9", "utf_8", "utf-8x", "\vutf-8", "utf-8\v", "u\xc5\xbf-8",
                              "x-user-defined-and-then-some-more", "auto", "none"};
  for (const char* text : non_labels) {
    EXPECT_EQ(lookup_label(text), std::nullopt) << "'" << text << "'";
  }
  // The length of 6 takes in the trailing zero byte. Passed as a C string the text would end
  // before it and match "utf-8".
  EXPECT_EQ(lookup_label(std::string_view("utf-8\0", 6)), std::nullopt);
}

// ---------------------------------------------------------------- lossy UTF-8

TEST(LossyUtf8, InvalidSequencesBecomeReplacements) {
  // A replacement stands for the longest prefix that could still begin a valid sequence, or for
  // one byte if there is none. E2 82 is such a prefix and gives one U+FFFD. C0 begins no sequence,
  // so C0 AF gives two. After F4 the next byte must be 80 to 8F, so F4 90 80 80 falls apart into
  // four.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"\xc3\xa9", "\xc3\xa9"},
      {"\xff", "\xef\xbf\xbd"},
      {"a\x80" "b", "a\xef\xbf\xbd" "b"},
      {"\xe2\x82", "\xef\xbf\xbd"},                       // a cut-off prefix is one replacement
      {"\xe2\x82" "a", "\xef\xbf\xbd" "a"},
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate: no valid prefix past ED
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& [input, expected] : cases) {
    // The function appends, so a new string per case keeps earlier output out of the comparison.
    std::string out;
    append_utf8_lossy(input, out);
    EXPECT_EQ(hex(out), hex(expected)) << "input " << hex(input);
  }
}

// ---------------------------------------------------------------- UTF-16

TEST(Utf16, HandMadeCases) {
  struct Case {
    const char* name;
    std::string input;
    bool big_endian;
    std::string expected;
  };
  const std::string fffd = "\xef\xbf\xbd";
  // Inputs with zero bytes carry their length, or they would end at the first zero. 3D D8 00 DE is
  // the pair D83D DE00 in little-endian order: 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, or F0 9F
  // 98 80. A lead followed by another lead is an error by itself, and the second lead can still
  // pair with the trail after it. A lead and an odd byte both pending at the end give one U+FFFD
  // together.
  const Case cases[] = {
      {"ascii", std::string("a\0b\0", 4), false, "ab"},
      {"ascii big endian", std::string("\0a\0b", 4), true, "ab"},
      {"two and three bytes", std::string("\xe9\0\xac\x20", 4), false, "\xc3\xa9\xe2\x82\xac"},
      {"surrogate pair", std::string("\x3d\xd8\x00\xde", 4), false, "\xf0\x9f\x98\x80"},
      {"lone trail", std::string("\x00\xde" "a\0", 4), false, fffd + "a"},
      {"lead then ascii", std::string("\x3d\xd8" "a\0", 4), false, fffd + "a"},
      {"lead then lead then trail", std::string("\x3d\xd8\x3d\xd8\x00\xde", 6), false, fffd + "\xf0\x9f\x98\x80"},
      {"lead at the end", std::string("\x3d\xd8", 2), false, fffd},
      {"odd byte at the end", std::string("a\0b", 3), false, "a" + fffd},
      {"lead and odd byte at the end: one replacement", std::string("\x3d\xd8" "b", 3), false, fffd},
      {"long ascii run", [] { std::string s; for (int i = 0; i < 40; ++i) s += std::string(1, 'a' + i % 26) + '\0'; return s; }(), false,
       [] { std::string s; for (int i = 0; i < 40; ++i) s += static_cast<char>('a' + i % 26); return s; }()},
      {"ascii run broken by a non-ascii unit", std::string("a\0b\0c\0d\0e\0f\0g\0h\0\xe9\0i\0j\0k\0l\0m\0n\0o\0p\0", 34), false,
       "abcdefgh\xc3\xa9ijklmnop"},
      {"empty", "", false, ""},
  };
  for (const Case& c : cases) {
    const DecodeSettings settings = settings_for(c.big_endian ? Encoding::Utf16Be : Encoding::Utf16Le, false);
    EXPECT_EQ(hex(decode_whole(c.input, settings)), hex(c.expected)) << c.name;
  }
}

// Builds mostly well-formed text with errors mixed in. Nothing keeps leads and trails together, so
// surrogates come out both paired and alone.
std::string random_utf16_bytes(std::mt19937_64& rng, bool big_endian) {
  std::string out;
  const int pieces = std::uniform_int_distribution<int>(0, 40)(rng);
  auto unit = [&](std::uint16_t u) {
    out += static_cast<char>(big_endian ? u >> 8 : u & 0xFF);
    out += static_cast<char>(big_endian ? u & 0xFF : u >> 8);
  };
  for (int i = 0; i < pieces; ++i) {
    switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
      case 0: out += static_cast<char>(rng()); break;  // shifts the alignment
      // Covers the leads D800 to DBFF; the next case covers the trails DC00 to DFFF.
      case 1: unit(static_cast<std::uint16_t>(0xD800 + rng() % 0x400)); break;
      case 2: unit(static_cast<std::uint16_t>(0xDC00 + rng() % 0x400)); break;
      case 3: unit(static_cast<std::uint16_t>(rng())); break;
      // Three of the seven draws land here and add 1 to 40 printable ASCII units, 0x20 to 0x7E,
      // giving runs long enough for block copies to matter.
      default: {
        const int run = std::uniform_int_distribution<int>(1, 40)(rng);
        for (int j = 0; j < run; ++j) unit(static_cast<std::uint16_t>(0x20 + rng() % 0x5F));
      }
    }
  }
  return out;
}

// Both sides go through the same decoder, so this proves that piece sizes do not matter. Correct
// text is left to the hand-made cases and the comparison with Node.
TEST(TranscodingReader, ChunkedReadsGiveTheOneShotResult) {
  std::mt19937_64 rng(16);
  // Three whole marks, two that are cut short and no mark at all. A cut-short mark may still be
  // completed by the random bytes after it.
  const char* prefixes[] = {"", "\xff\xfe", "\xfe\xff", "\xef\xbb\xbf", "\xff", "\xef\xbb"};
  const std::optional<Encoding> encodings[] = {std::nullopt, Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be};
  for (int round = 0; round < 600; ++round) {
    const std::string input = prefixes[rng() % 6] + random_utf16_bytes(rng, rng() % 2 == 0);
    const DecodeSettings settings = settings_for(encodings[rng() % 4], rng() % 2 == 0);
    const std::string whole = decode_whole(input, settings);
    // Sizes of at most 9 on the inner side and at most 12 on the outer side let cuts fall inside
    // marks, code units and surrogate pairs.
    ChunkedReader inner(input, std::uniform_int_distribution<std::size_t>(1, 9)(rng), rng());
    platform::Result<std::string, platform::IoError> chunked =
        read_all(inner, settings, std::uniform_int_distribution<std::size_t>(1, 12)(rng), rng());
    ASSERT_TRUE(chunked.ok());
    EXPECT_EQ(hex(chunked.value()), hex(whole)) << "input " << hex(input);
  }
}

TEST(TranscodingReader, MarksAndPassThrough) {
  struct Case {
    const char* name;
    std::string input;
    std::optional<Encoding> encoding;
    bool sniffing;
    std::string expected;
  };
  // With no encoding or with UTF-8, bytes pass through unchecked, so an invalid FF is expected
  // back as it is. Bytes held while looking for a mark must still come out when there is none, as
  // with a lone FF or EF BB. A mark is dropped just when sniffing is on; otherwise FF FE is
  // ordinary UTF-16LE text, U+FEFF, written as EF BB BF.
  const Case cases[] = {
      {"no mark, no encoding: unchanged", std::string("\xff\x00z", 3), std::nullopt, true, std::string("\xff\x00z", 3)},
      {"UTF-8 mark removed", "\xef\xbb\xbf" "a\xff", std::nullopt, true, "a\xff"},
      {"UTF-8 mark kept without sniffing", "\xef\xbb\xbf" "a", std::nullopt, false, "\xef\xbb\xbf" "a"},
      {"UTF-16LE mark decodes", std::string("\xff\xfe" "a\0", 4), std::nullopt, true, "a"},
      {"UTF-16BE mark decodes", std::string("\xfe\xff\0a", 4), std::nullopt, true, "a"},
      {"the mark wins over the explicit encoding", std::string("\xfe\xff\0a", 4), Encoding::Utf16Le, true, "a"},
      {"a UTF-8 mark wins over UTF-16LE", "\xef\xbb\xbf" "ab", Encoding::Utf16Le, true, "ab"},
      {"without sniffing the LE mark is U+FEFF", std::string("\xff\xfe" "a\0", 4), Encoding::Utf16Le, false,
       "\xef\xbb\xbf" "a"},
      {"explicit UTF-8 is unchanged", "a\xff", Encoding::Utf8, true, "a\xff"},
      {"a lone FF is no mark", "\xff", std::nullopt, true, "\xff"},
      {"two bytes of the UTF-8 mark are no mark", "\xef\xbb", std::nullopt, true, "\xef\xbb"},
      {"the mark alone", "\xff\xfe", std::nullopt, true, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(decode_whole(c.input, settings_for(c.encoding, c.sniffing))), hex(c.expected)) << c.name;
  }
}

// Reads the input in small pieces, so the three-byte UTF-8 mark and the text after it can arrive
// apart.
TEST(TranscodingReader, LegacyEncodingsDecodeAndAMarkWinsOverThem) {
  ChunkedReader inner("ab\x80", 3, 1);
  platform::Result<std::string, platform::IoError> out = read_all(inner, settings_for(Encoding::Windows1252, true), 64, 1);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(hex(out.value()), hex("ab\xe2\x82\xac"));
  // As Shift_JIS, 82 A0 would decode to U+3042, E3 81 82. Getting 82 A0 back proves that the
  // explicit encoding was dropped.
  ChunkedReader marked("\xef\xbb\xbf" "a\x82\xa0", 3, 1);
  platform::Result<std::string, platform::IoError> utf8 = read_all(marked, settings_for(Encoding::ShiftJis, true), 64, 1);
  ASSERT_TRUE(utf8.ok());
  EXPECT_EQ(hex(utf8.value()), hex("a\x82\xa0")) << "the UTF-8 mark wins: the bytes pass unchanged";
}

// Reads `bytes` once, then answers end of input; a read after that end fails
// the test (a terminal would wait for another end-of-input there).
class EndOnceReader {
 public:
  // Keeps a view, so the bytes must outlive the reader.
  explicit EndOnceReader(std::string_view bytes) : bytes_(bytes) {}
  platform::Result<std::size_t, platform::IoError> read(std::span<char> out) {
    // Records the failure and goes on, so the caller still gets an answer of 0 and the test can
    // finish.
    if (ended_) ADD_FAILURE() << "read again after the end of input";
    const std::size_t n = std::min(out.size(), bytes_.size());
    std::memcpy(out.data(), bytes_.data(), n);
    bytes_.remove_prefix(n);
    // An empty `out` also gives 0 and would count as the end, so callers must ask with room.
    if (n == 0) ended_ = true;
    return n;
  }

 private:
  std::string_view bytes_;
  bool ended_ = false;
};

TEST(TranscodingReader, AnEndMetWhileSniffingIsNotReadAgain) {
  // These inputs are shorter than the three-byte UTF-8 mark. After EF BB the sniffer has to ask
  // for more and meets the end there; it must remember that when the held bytes have been handed
  // out.
  for (const char* input : {"", "a", "ab", "\xef\xbb"}) {
    EndOnceReader inner(input);
    platform::Result<std::string, platform::IoError> out = read_all(inner, settings_for(std::nullopt, true), 64, 1);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(hex(out.value()), hex(input)) << "input " << hex(input);
  }
}

// Delivers its pieces one per read and counts the reads.
class PieceReader {
 public:
  // Takes over the pieces. An empty piece would look like the end of input.
  explicit PieceReader(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
  platform::Result<std::size_t, platform::IoError> read(std::span<char> out) {
    ++reads_;
    if (next_ == pieces_.size()) return std::size_t{0};
    const std::string& piece = pieces_[next_++];
    // Pieces are not split, so `out` must be at least as long as the next piece.
    std::memcpy(out.data(), piece.data(), piece.size());
    return piece.size();
  }
  std::size_t reads() const { return reads_; }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::size_t reads_ = 0;
};

// Matters for interactive input: a line that cannot begin with a mark must be passed on without
// waiting for the next one.
TEST(TranscodingReader, SniffingReadsOnlyWhileAMarkCouldBegin) {
  struct Case {
    std::vector<std::string> pieces;
    std::string first;
    std::size_t reads;
  };
  // "a" begins no mark, so one read is enough. EF might, so a second read settles it either way.
  // FF FE is complete after one read but leaves no text, so a second is needed to have something
  // to return.
  const Case cases[] = {
      {{"a\n", "b\n"}, "a\n", 1},
      {{"\xef", "\xbb\xbf" "a\n"}, "a\n", 2},
      {{"\xef", "x\n"}, "\xef" "x\n", 2},
      {{"\xff\xfe", std::string("a\0", 2)}, "a", 2},
  };
  for (const Case& c : cases) {
    PieceReader inner(c.pieces);
    std::vector<char> work(8192);
    // Built directly rather than through read_all, which runs to the end of input and would hide
    // how many reads the first answer took.
    TranscodingReader<PieceReader> reader(inner, settings_for(std::nullopt, true), work);
    char out[64];
    platform::Result<std::size_t, platform::IoError> n = reader.read(out);
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(hex(std::string_view(out, n.value())), hex(c.first)) << "pieces from " << hex(c.pieces[0]);
    EXPECT_EQ(inner.reads(), c.reads) << "pieces from " << hex(c.pieces[0]);
  }
}

// ---------------------------------------------------------------- Node

// The decoding a browser would do, in Node: a sniffed mark names the encoding
// and is removed; a UTF-8 mark leaves the rest as it is (our reader passes
// UTF-8 through without checking it).
constexpr const char* kNodeScript = R"js(
const fs = require('fs');
const cases = fs.readFileSync(process.argv[2], 'utf8').trim().split('\n');
const out = [];
for (const line of cases) {
  const [label, sniff, hexInput] = line.split(' ');
  let bytes = Buffer.from(hexInput || '', 'hex');
  let encoding = label;
  if (sniff === '1') {
    if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
      out.push(bytes.subarray(3).toString('hex'));
      continue;
    }
    if (bytes.length >= 2 && bytes[0] === 0xff && bytes[1] === 0xfe) { encoding = 'utf-16le'; bytes = bytes.subarray(2); }
    else if (bytes.length >= 2 && bytes[0] === 0xfe && bytes[1] === 0xff) { encoding = 'utf-16be'; bytes = bytes.subarray(2); }
  }
  const text = new TextDecoder(encoding, {ignoreBOM: true}).decode(bytes);
  out.push(Buffer.from(text, 'utf8').toString('hex'));
}
process.stdout.write(out.join('\n') + '\n');
)js";

std::string temp_file(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  // The random number keeps test runs going on at the same time from writing over each other's
  // files.
  return std::string(dir != nullptr ? dir : "/tmp") + "/zk_encoding_test_" + std::to_string(std::random_device{}()) +
         "_" + name;
}

// Checks against an independent decoder, so a mistake that chunked and one-shot decoding share
// would show here. The script sets ignoreBOM, which makes TextDecoder keep a leading U+FEFF in its
// output; this matches a read without sniffing.
TEST(TranscodingReader, AgreesWithNodeTextDecoder) {
  if (std::system("command -v node > /dev/null 2>&1") != 0) GTEST_SKIP() << "node is not installed";
  std::mt19937_64 rng(1616);
  struct Case {
    std::string input;
    Encoding encoding;
    bool sniffing;
  };
  std::vector<Case> cases;
  // The empty prefix is listed twice, so two in five of these inputs get no added mark.
  const char* prefixes[] = {"", "", "\xff\xfe", "\xfe\xff", "\xef\xbb\xbf"};
  for (int i = 0; i < 400; ++i) {
    const bool big_endian = rng() % 2 == 0;
    std::string input = prefixes[rng() % 5] + random_utf16_bytes(rng, big_endian);
    // One case in four is replaced by 0 to 63 plain random bytes, which drops the prefix as well.
    if (rng() % 4 == 0) {
      input.clear();
      const std::size_t length = rng() % 64;
      for (std::size_t j = 0; j < length; ++j) input += static_cast<char>(rng());
    }
    cases.push_back({input, big_endian ? Encoding::Utf16Be : Encoding::Utf16Le, rng() % 3 != 0});
  }
  const std::string script_path = temp_file("decode.js");
  const std::string cases_path = temp_file("cases.txt");
  // The temporary stream closes at the end of this statement, so the script is on disk before node
  // starts. The braces below do the same for the cases file.
  std::ofstream(script_path) << kNodeScript;
  {
    std::ofstream file(cases_path);
    for (const Case& c : cases) {
      // One case per line: label, sniffing flag and input in hex, separated by spaces as the
      // script splits them. An empty input leaves the third field empty, which the script takes as
      // no bytes.
      file << (c.encoding == Encoding::Utf16Be ? "utf-16be" : "utf-16le") << ' ' << (c.sniffing ? 1 : 0) << ' '
           << hex(c.input) << '\n';
    }
  }
  FILE* pipe = ::popen(("node " + script_path + " " + cases_path).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[65536];
  // Reads to the end before pclose, so node cannot block on a full pipe while the test waits for
  // it to exit.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = ::pclose(pipe);
  // Removed before the status is asserted, so a failed run leaves no files behind.
  std::remove(script_path.c_str());
  std::remove(cases_path.c_str());
  ASSERT_EQ(status, 0) << "node failed";
  std::vector<std::string> expected;
  std::size_t start = 0;
  // Keeps empty lines, since a case may decode to nothing. The script ends its output with a
  // newline, so the last result is found too.
  for (std::size_t nl; (nl = output.find('\n', start)) != std::string::npos; start = nl + 1) {
    expected.push_back(output.substr(start, nl - start));
  }
  // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ChunkedReader inner(c.input, std::uniform_int_distribution<std::size_t>(1, 7)(rng), rng());
    platform::Result<std::string, platform::IoError> got =
        read_all(inner, settings_for(c.encoding, c.sniffing), std::uniform_int_distribution<std::size_t>(1, 100)(rng), rng());
    ASSERT_TRUE(got.ok());
    // Node's answers are already hex, so just our side is converted.
    EXPECT_EQ(hex(got.value()), expected[i]) << "input " << hex(c.input) << " as "
                                             << encoding_name(c.encoding) << (c.sniffing ? " with" : " without")
                                             << " sniffing";
  }
}

}  // namespace
}  // namespace zk::searcher::encoding
