// Bytes read as UTF-8 with every invalid sequence shown as U+FFFD: each
// maximal prefix of a valid encoding that cannot be completed, and each byte
// that starts none, becomes one replacement character.
#pragma once

#include <string>
#include <string_view>

namespace zk::searcher::encoding {

// Appends `bytes` to `out`, replacing invalid sequences by U+FFFD.
void append_utf8_lossy(std::string_view bytes, std::string& out);

}  // namespace zk::searcher::encoding
