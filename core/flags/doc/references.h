// Flag references in the documentation texts: "\flag{name}" names a flag by
// any of its long names, "\flag-negate{name}" names its negation. The long
// help and the manual page both expand them, each with its own rendering.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/flags/flag.h"

namespace zk::core::flags::doc {

// Appends the rendering of the reference to `name` to `out`.
using RenderReference = std::function<void(std::string_view name, std::string &out)>;

// `text` with every reference "\<tag>{name}" replaced by what `render`
// appends for its name (taken untrimmed); the text between references is
// copied unchanged. A reference without its closing brace is a fault of the
// built-in texts and stops with "found \<tag>{ without closing }".
std::string expand_flag_references(std::string_view text, std::string_view tag, const RenderReference &render);

// Appends the rendering of the reference to `name` with tag `tag` ("flag"
// or "flag-negate") to `out`.
using RenderTaggedReference = std::function<void(std::string_view tag, std::string_view name, std::string &out)>;

// `text` with its "\flag{...}" references expanded, then its
// "\flag-negate{...}" references, as both outputs expand descriptions.
std::string expand_all_flag_references(std::string_view text, const RenderTaggedReference &render);

// The flag a reference names, resolved as the parser resolves a long name;
// an unknown name, or a negation reference to a flag without negation,
// stops with the internal error of `output` ("--help" or "roff").
const Flag &resolve_reference(std::string_view name, std::string_view tag, std::string_view output);

}  // namespace zk::core::flags::doc
