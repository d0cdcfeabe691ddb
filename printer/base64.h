// Base64 in the standard alphabet of RFC 4648 (A-Z, a-z, 0-9, "+", "/"),
// padded with "=" to a multiple of four characters, without line breaks:
// the form in which the JSON printer writes bytes that are not UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zk::printer {

// Appends the base64 of `bytes` to `out`: four characters per three bytes,
// a final single byte as two characters and "==", a final two bytes as
// three characters and "=".
void base64_standard_encode_into(std::string_view bytes, std::string& out);

// The base64 of `bytes`.
std::string base64_standard_encode(std::string_view bytes);

}  // namespace zk::printer
