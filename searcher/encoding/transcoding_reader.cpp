/*
 * Compares the start of an input with the three byte-order marks, both to name the mark it begins
 * with and to tell whether a shorter piece could still become one.
 */
#include "searcher/encoding/transcoding_reader.h"

namespace zk::searcher::encoding {

std::optional<SniffedMark> sniff_byte_order_mark(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return SniffedMark{Encoding::Utf8, 3};
  if (bytes.starts_with("\xFF\xFE")) return SniffedMark{Encoding::Utf16Le, 2};
  if (bytes.starts_with("\xFE\xFF")) return SniffedMark{Encoding::Utf16Be, 2};
  return std::nullopt;
}

bool could_begin_mark(std::string_view bytes) {
  for (const std::string_view mark : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"),
                                      std::string_view("\xFE\xFF")}) {
    // Empty input is a prefix of every mark, so it answers true.
    if (bytes.size() < mark.size() && mark.starts_with(bytes)) return true;
  }
  return false;
}

}  // namespace zk::searcher::encoding
