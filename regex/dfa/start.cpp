// The start byte map and the names of the start kinds.
#include "regex/dfa/start.h"

#include <cstdio>

namespace zk::regex::dfa {

// Names the start kinds and builds the byte-to-kind table, which `debug` prints as runs of equal
// kinds. The constructor writes the table in layers, and the last write to a byte decides its
// kind.
std::string_view start_kind_name(StartKind kind) {
  switch (kind) {
    case StartKind::NonWordByte:
      return "NonWordByte";
    case StartKind::WordByte:
      return "WordByte";
    case StartKind::Text:
      return "Text";
    case StartKind::LineLF:
      return "LineLF";
    case StartKind::LineCR:
      return "LineCR";
    case StartKind::CustomLineTerminator:
      return "CustomLineTerminator";
  }
  return "NonWordByte";
}

StartByteMap::StartByteMap(const util::LookMatcher& looks) {
  map_.fill(StartKind::NonWordByte);
  map_['\n'] = StartKind::LineLF;
  map_['\r'] = StartKind::LineCR;
  for (unsigned b = 0; b < 256; ++b) {
    if (is_word_byte(static_cast<std::uint8_t>(b))) map_[b] = StartKind::WordByte;
  }
  const std::uint8_t terminator = looks.line_terminator();
  // This write has to follow the word-byte loop, which would otherwise turn a terminator such as
  // 'a' back into WordByte.
  if (terminator != '\n' && terminator != '\r') map_[terminator] = StartKind::CustomLineTerminator;
}

std::string StartByteMap::debug() const {
  std::string out = "StartByteMap {";
  unsigned b = 0;
  bool first = true;
  while (b < 256) {
    // The run grows while the next byte has the same kind; testing `last + 1 < 256` first keeps
    // the lookup inside the table.
    unsigned last = b;
    while (last + 1 < 256 && map_[last + 1] == map_[b]) ++last;
    char range[32];
    if (last == b) {
      std::snprintf(range, sizeof range, "0x%02X", b);
    } else {
      std::snprintf(range, sizeof range, "0x%02X-0x%02X", b, last);
    }
    if (!first) out += ", ";
    first = false;
    out += range;
    out += " => ";
    out += start_kind_name(map_[b]);
    b = last + 1;
  }
  out += "}";
  return out;
}

}  // namespace zk::regex::dfa
