// Encoding labels looked up as the WHATWG Encoding Standard says: ASCII
// whitespace around the label is ignored and ASCII letters match in either
// case; the lookup is a binary search of the generated, sorted label table.
#pragma once

#include <optional>
#include <string_view>

#include "searcher/encoding/encodings.h"

namespace zk::searcher::encoding {

// The encoding `label` names, or none for a label the standard does not
// know. The replacement encoding's labels answer Encoding::Replacement.
std::optional<Encoding> lookup_label(std::string_view label);

}  // namespace zk::searcher::encoding
