// Flag references are found by their opening marker and the first closing
// brace after it; the text between references is copied unchanged. Both
// renderers resolve names through the parser's own lookup, so a reference
// reaches the same flag the command line would.

#include "core/flags/doc/references.h"

#include "core/flags/parser.h"
#include "platform/fatal.h"

namespace zk::core::flags::doc {

std::string expand_flag_references(std::string_view text, std::string_view tag, const RenderReference &render) {
  const std::string marker = "\\" + std::string(tag) + "{";
  std::string out;
  out.reserve(text.size());
  while (true) {
    std::size_t start = text.find(marker);
    if (start == std::string_view::npos) {
      out += text;
      return out;
    }
    out += text.substr(0, start);
    std::size_t name_start = start + marker.size();
    std::size_t close = text.find('}', name_start);
    if (close == std::string_view::npos) platform::fatal_internal_error("found " + marker + " without closing }");
    render(text.substr(name_start, close - name_start), out);
    text.remove_prefix(close + 1);
  }
}

std::string expand_all_flag_references(std::string_view text, const RenderTaggedReference &render) {
  std::string out(text);
  for (std::string_view tag : {std::string_view("flag"), std::string_view("flag-negate")}) {
    out = expand_flag_references(out, tag,
                                 [&](std::string_view name, std::string &rendered) { render(tag, name, rendered); });
  }
  return out;
}

const Flag &resolve_reference(std::string_view name, std::string_view tag, std::string_view output) {
  const Flag *flag = FlagParser::find_flag(name);
  const std::string docs = " in " + std::string(output) + " docs";
  if (flag == nullptr) {
    platform::fatal_internal_error("found unrecognized \\" + std::string(tag) + "{" + std::string(name) + "}" + docs);
  }
  if (tag == "flag-negate" && !flag->negation_form()) {
    const std::string long_name(flag->long_form());
    platform::fatal_internal_error("found \\flag-negate{" + long_name + "}" + docs + " but " + long_name +
                                   " does not have a negation");
  }
  return *flag;
}

}  // namespace zk::core::flags::doc
