// Trimming of Unicode White_Space (the property, not just ASCII spaces)
// from text that may hold invalid UTF-8: characters are decoded from each
// end, and trimming stops at the first one that is not White_Space or at a
// byte that starts no valid character.
#pragma once

#include <string_view>

namespace zk::cli {

// `text` without leading and trailing White_Space characters.
std::string_view trim_white_space(std::string_view text);

// `text` without trailing White_Space characters.
std::string_view trim_white_space_end(std::string_view text);

}  // namespace zk::cli
