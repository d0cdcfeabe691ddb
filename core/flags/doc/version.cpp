#include "core/flags/doc/version.h"

namespace zk::core::flags::doc {

std::string render_short_version() { return "zarnok " + std::string(kVersionDigits); }

Pcre2Version render_pcre2_version() { return {"PCRE2 is not available in this build of zarnok.\n", false}; }

}  // namespace zk::core::flags::doc
