// The decoders of every encoding: hand-made cases of each decoder algorithm
// (pairs, the gb18030 ranges and their edges, Big5's two-code-point
// pointers, the ISO-2022-JP escapes, the bytes read again after an error,
// sequences cut off by the end of input), the same output however the input
// is cut and read, valid UTF-8 always, every label reaching the decoder of
// the encoding it names, and byte-order marks winning over every encoding.
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "regex/syntax/utf8/utf8.h"
#include "searcher/encoding/decoder.h"
#include "searcher/encoding/encodings.h"
#include "searcher/encoding/labels.h"
#include "searcher/encoding/test_support.h"

namespace zk::searcher::encoding {
namespace {

using testing::decode_chunked;
using testing::decode_whole;
using testing::hex;
using testing::settings_for;

const std::string kFffd = "\xef\xbf\xbd";

bool valid_utf8(std::string_view text) {
  return regex::syntax::utf8::is_valid_utf8(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Every encoding the Decoder decodes.
std::vector<Encoding> decoded_encodings() {
  // Walks the enum by number, so the enumerators must run from 0 to kEncodingCount - 1 without
  // gaps. An encoding added to the enum joins the tests below through has_decoder.
  std::vector<Encoding> out;
  for (std::size_t i = 0; i < kEncodingCount; ++i) {
    const auto encoding = static_cast<Encoding>(i);
    if (has_decoder(encoding)) out.push_back(encoding);
  }
  return out;
}

// Cases name their encoding by label, so lookup_label is exercised on the way. Sniffing is off,
// which keeps leading bytes from being taken for a mark. Some literals are split, as in "\x81\x30"
// "A", because a hex escape would otherwise swallow the letter after it.
TEST(Decoders, HandMadeCases) {
  struct Case {
    const char* label;
    std::string input;
    std::string expected;
  };
  const std::string esc = "\x1b";
  // The four-byte gb18030 cases sit on the edges of its ranges: 84 31 A4 39 is U+FFFF and the next
  // sequence is an error, 90 30 81 30 is U+10000, and E3 32 9A 35 is U+10FFFF with an error right
  // after it. For 81 30 81 0A the first byte becomes U+FFFD and the other three are read again: 30
  // is "0", then 81 0A gives U+FFFD and the newline. In ISO-2022-JP, two escapes with no character
  // between them give U+FFFD, although the second still takes effect.
  const Case cases[] = {
      // Single-byte encodings and x-user-defined.
      {"windows-1252", "a\x80\x81\xff", "a\xe2\x82\xac\xc2\x81\xc3\xbf"},
      {"latin1", "\x80", "\xe2\x82\xac"},
      {"iso-8859-3", "\xa5", kFffd},
      {"koi8-r", "\xc1", "\xd0\xb0"},
      {"x-user-defined", "a\x80\xff", "a\xef\x9e\x80\xef\x9f\xbf"},
      // gb18030 and GBK.
      {"gb18030", "\x80", "\xe2\x82\xac"},
      {"gbk", "\x80", "\xe2\x82\xac"},
      {"gb18030", "\xb0\xa1", "\xe5\x95\x8a"},
      {"gb18030", "\xff", kFffd},
      {"gb18030", "\x81\x30\x81\x30", "\xc2\x80"},
      {"gb18030", "\x84\x31\xa4\x39", "\xef\xbf\xbf"},
      {"gb18030", "\x84\x31\xa5\x30", kFffd},
      {"gb18030", "\x81\x35\xf4\x37", "\xee\x9f\x87"},
      {"gb18030", "\x90\x30\x81\x30", "\xf0\x90\x80\x80"},
      {"gb18030", "\xe3\x32\x9a\x35", "\xf4\x8f\xbf\xbf"},
      {"gb18030", "\xe3\x32\x9a\x36", kFffd},
      {"gb18030", "\x81\x30\x81\n", kFffd + "0" + kFffd + "\n"},
      {"gb18030", "\x81\x30" "A", kFffd + "0A"},
      {"gb18030", "\x81\x7f", kFffd + "\x7f"},
      {"gb18030", "\x81\x30", kFffd},
      {"gb18030", "\x81\x30\x81", kFffd},
      {"gb18030", "\x81", kFffd},
      // Big5.
      {"big5", "\x88\x62\x88\x64\x88\xa3\x88\xa5",
       "\xc3\x8a\xcc\x84\xc3\x8a\xcc\x8c\xc3\xaa\xcc\x84\xc3\xaa\xcc\x8c"},
      {"big5", "\xa4\x40", "\xe4\xb8\x80"},
      {"big5", "\x81\x41", kFffd + "A"},
      {"big5", "\xa4\x80", kFffd},
      {"big5", "\x80\xff", kFffd + kFffd},
      {"big5", "\xa4", kFffd},
      // EUC-JP.
      {"euc-jp", "\xa4\xa2", "\xe3\x81\x82"},
      {"euc-jp", "\x8e\xa1", "\xef\xbd\xa1"},
      {"euc-jp", "\x8f\xb0\xa1", "\xe4\xb8\x82"},
      {"euc-jp", "\xa4" "A", kFffd + "A"},
      {"euc-jp", "\x8e" "A", kFffd + "A"},
      {"euc-jp", "\x8f\xa1", kFffd},
      {"euc-jp", "\x8f\xb0" "A", kFffd + "A"},
      {"euc-jp", "\xff", kFffd},
      // Shift_JIS.
      {"shift_jis", "\x82\xa0\x81\x40", "\xe3\x81\x82\xe3\x80\x80"},
      {"sjis", "\xa1\x80", "\xef\xbd\xa1\xc2\x80"},
      {"shift_jis", "\xf0\x40", "\xee\x80\x80"},
      {"shift_jis", "\x82 ", kFffd + " "},
      {"shift_jis", "\x82\xfd", kFffd},
      {"shift_jis", "\xa0\xfd", kFffd + kFffd},
      {"shift_jis", "\x82", kFffd},
      // EUC-KR, with its extension rows.
      {"euc-kr", "\xb0\xa1", "\xea\xb0\x80"},
      {"euc-kr", "\x81\x41", "\xea\xb0\x82"},
      {"euc-kr", "\xb0 ", kFffd + " "},
      {"euc-kr", "\x80", kFffd},
      {"euc-kr", "\xb0", kFffd},
      // ISO-2022-JP.
      {"iso-2022-jp", esc + "$B\x24\x22" + esc + "(Ba", "\xe3\x81\x82" "a"},
      {"iso-2022-jp", esc + "(J\x5c\x7e", "\xc2\xa5\xe2\x80\xbe"},
      {"iso-2022-jp", esc + "(I\x21", "\xef\xbd\xa1"},
      {"iso-2022-jp", esc + "(B" + esc + "(Ba", kFffd + "a"},
      {"iso-2022-jp", "a" + esc + "(B" + esc + "$Bb", "a" + kFffd + kFffd},
      {"iso-2022-jp", esc + "$B\x24", kFffd},
      {"iso-2022-jp", esc + "$B\x24" + esc + "(Ba", kFffd + "a"},
      {"iso-2022-jp", esc, kFffd},
      {"iso-2022-jp", esc + "$", kFffd + "$"},
      {"iso-2022-jp", esc + "$A", kFffd + "$A"},
      {"iso-2022-jp", esc + "x", kFffd + "x"},
      {"iso-2022-jp", "\x0e\x0f\x80", kFffd + kFffd + kFffd},
      {"iso-2022-jp", esc + "(I" + esc + "$", kFffd + "\xef\xbd\xa4"},
  };
  for (const Case& c : cases) {
    const std::optional<Encoding> encoding = lookup_label(c.label);
    ASSERT_TRUE(encoding.has_value()) << c.label;
    EXPECT_EQ(hex(decode_whole(c.input, settings_for(encoding, false))), hex(c.expected))
        << "input " << hex(c.input) << " as " << c.label;
  }
}

// Gives 0 to 47 bytes, so empty inputs occur too.
std::string random_input(Encoding encoding, std::mt19937_64& rng) {
  return testing::random_bytes(rng, rng() % 48, encoding == Encoding::Iso2022Jp);
}

// The seed is fixed, so a failing round comes back on the next run. The test shows that cutting
// changes nothing, not that the text is right; the hand-made cases cover that.
TEST(Decoders, AnyCuttingGivesTheOneShotOutputInValidUtf8) {
  std::mt19937_64 rng(47);
  for (const Encoding encoding : decoded_encodings()) {
    for (int round = 0; round < 300; ++round) {
      const std::string input = random_input(encoding, rng);
      const DecodeSettings settings = settings_for(encoding, false);
      const std::string whole = decode_whole(input, settings);
      // The two sizes run from 1 to 5 and from 1 to 80, small enough to split most multi-byte
      // sequences somewhere over 300 rounds.
      const std::string chunked = decode_chunked(input, settings, 1 + rng() % 5, 1 + rng() % 80, rng());
      EXPECT_EQ(hex(chunked), hex(whole)) << "input " << hex(input) << " as " << encoding_name(encoding);
      // Checking the one-shot output is enough, since the chunked output was just compared with
      // it.
      EXPECT_TRUE(valid_utf8(whole)) << "input " << hex(input) << " as " << encoding_name(encoding) << " gave "
                                     << hex(whole);
    }
  }
}

TEST(Decoders, LongInputsAcrossTheWorkBuffer) {
  // Inputs far longer than the 8 KiB work buffer, with sequences astride its
  // edges, read in large and in odd pieces.
  std::mt19937_64 rng(4747);
  for (const Encoding encoding : decoded_encodings()) {
    // A piece adds at most 47 bytes, so the input ends between 40000 and 40046 bytes and crosses
    // at least four 8 KiB edges. Pieces may end in the middle of a sequence, so errors also arise
    // where they join.
    std::string input;
    while (input.size() < 40000) input += random_input(encoding, rng);
    const DecodeSettings settings = settings_for(encoding, false);
    const std::string whole = decode_whole(input, settings);
    EXPECT_TRUE(valid_utf8(whole)) << encoding_name(encoding);
    EXPECT_EQ(hex(decode_chunked(input, settings, 8193, 70000, 3)), hex(whole)) << encoding_name(encoding);
    EXPECT_EQ(hex(decode_chunked(input, settings, 997, 61, 5)), hex(whole)) << encoding_name(encoding);
  }
}

TEST(Decoders, EveryLabelReachesTheDecoderItNames) {
  // Probes: every byte alone, then pairs and escapes the multi-byte decoders
  // read differently.
  std::string probe;
  // Appended as single chars, so byte 0 is kept; appending it as a C string would add nothing.
  for (int byte = 0; byte < 256; ++byte) probe += static_cast<char>(byte);
  probe += "\x82\xa0\xa4\xa2\xb0\xa1\x81\x30\x81\x30\x1b$B\x24\x22";
  for (const EncodingLabel& entry : kEncodingLabels) {
    if (!has_decoder(entry.encoding)) continue;
    // An encoding's name must itself be a label for this lookup to work. That output is then the
    // reference for its other labels, so no expected bytes are written down here.
    const std::optional<Encoding> by_name = lookup_label(encoding_name(entry.encoding));
    ASSERT_EQ(by_name, entry.encoding) << encoding_name(entry.encoding);
    EXPECT_EQ(hex(decode_whole(probe, settings_for(lookup_label(entry.label), false))),
              hex(decode_whole(probe, settings_for(by_name, false))))
        << "label " << entry.label;
  }
}

TEST(Decoders, AMarkWinsOverEveryEncoding) {
  // The explicit length keeps the zero bytes, at which a plain C string would end. Both UTF-16
  // inputs hold the mark, "a" and U+3042, which is E3 81 82 in UTF-8.
  const std::string utf16le("\xff\xfe" "a\0\x42\x30", 6);
  const std::string utf16be("\xfe\xff\0a\x30\x42", 6);
  const std::string utf8 = "\xef\xbb\xbf" "a\xe3\x81\x82\xff";
  for (const Encoding encoding : decoded_encodings()) {
    const DecodeSettings settings = settings_for(encoding, true);
    EXPECT_EQ(hex(decode_whole(utf16le, settings)), hex("a\xe3\x81\x82")) << encoding_name(encoding);
    EXPECT_EQ(hex(decode_whole(utf16be, settings)), hex("a\xe3\x81\x82")) << encoding_name(encoding);
    // The final FF comes through as it is: after a UTF-8 mark the bytes are passed on without
    // being checked.
    EXPECT_EQ(hex(decode_whole(utf8, settings)), hex("a\xe3\x81\x82\xff")) << encoding_name(encoding);
    // Without sniffing the mark is the encoding's own bytes.
    const std::string plain = decode_whole(utf8, settings_for(encoding, false));
    // The encodings read these bytes differently, so validity is what can be asked of all of them.
    EXPECT_TRUE(valid_utf8(plain)) << encoding_name(encoding);
  }
}

}  // namespace
}  // namespace zk::searcher::encoding
