// Grapheme clusters of arbitrary bytes: every cluster is non-empty, the
// clusters cover the input exactly, and none starts inside a well-formed
// UTF-8 sequence.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/fatal.h"
#include "regex/syntax/unicode/grapheme.h"
#include "regex/syntax/utf8/utf8.h"

// Walks the input cluster by cluster and records each start, then asks for a prefix of exactly
// that many clusters, and last tries to decode UTF-8 at each offset to find recorded starts inside
// an encoding. The first broken rule ends in fatal_internal_error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::regex::syntax;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<bool> starts(size + 1, false);
  std::size_t at = 0;
  std::size_t clusters = 0;
  while (at < size) {
    starts[at] = true;
    const std::size_t length = unicode::grapheme_cluster_length(bytes.substr(at));
    // Tested before `at` moves, since a zero length would keep the loop here forever.
    if (length == 0 || length > size - at) zk::platform::fatal_internal_error("cluster length out of range");
    at += length;
    ++clusters;
  }
  if (unicode::grapheme_clusters_prefix_length(bytes, clusters) != size) {
    zk::platform::fatal_internal_error("prefix of every cluster is not the whole input");
  }
  for (std::size_t i = 0; i < size; ++i) {
    const auto decoded = utf8::decode_utf8(std::span<const std::uint8_t>(data + i, size - i));
    if (!decoded) continue;
    // Begins at i + 1 because a cluster may well start on the lead byte itself.
    for (std::size_t j = i + 1; j < i + decoded->len; ++j) {
      if (starts[j]) zk::platform::fatal_internal_error("a cluster starts inside a UTF-8 sequence");
    }
  }
  return 0;
}
