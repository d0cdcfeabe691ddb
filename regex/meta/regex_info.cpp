// Building the pattern facts of a regex and their diagnostic text.
#include "regex/meta/regex_info.h"

namespace zk::regex::meta {

namespace {

// Both constructors end here. The union is taken while `props` still holds its records; moving
// them into the shared record first would leave nothing to unite.
std::shared_ptr<const RegexInfoI> make_info(Config config, std::vector<syntax::hir::Properties> props) {
  syntax::hir::Properties props_union = syntax::hir::Properties::union_(std::span<const syntax::hir::Properties>(props));
  return std::make_shared<const RegexInfoI>(RegexInfoI{std::move(config), std::move(props), std::move(props_union)});
}

}  // namespace

RegexInfo::RegexInfo(Config config, std::span<const syntax::hir::Hir> hirs) {
  std::vector<syntax::hir::Properties> props;
  props.reserve(hirs.size());
  // Order is kept, so `props[i]` describes pattern i and the vector's size doubles as
  // `pattern_len`.
  for (const syntax::hir::Hir& hir : hirs) props.push_back(hir.properties());
  inner_ = make_info(std::move(config), std::move(props));
}

// Same result as the other constructor for patterns held by pointer; each pointer is dereferenced,
// so none may be null.
RegexInfo::RegexInfo(Config config, std::span<const syntax::hir::Hir* const> hirs) {
  std::vector<syntax::hir::Properties> props;
  props.reserve(hirs.size());
  for (const syntax::hir::Hir* hir : hirs) props.push_back(hir->properties());
  inner_ = make_info(std::move(config), std::move(props));
}

// Appends without clearing `out`, so the text can be nested in a longer one; `debug` starts it
// from an empty string.
void RegexInfo::append_debug(std::string& out) const {
  out += "RegexInfo(RegexInfoI { config: ";
  inner_->config.append_debug(out);
  out += ", props: [";
  for (std::size_t i = 0; i < inner_->props.size(); ++i) {
    if (i > 0) out += ", ";
    out += syntax::hir::debug(inner_->props[i].record());
  }
  out += "], props_union: ";
  out += syntax::hir::debug(inner_->props_union.record());
  out += " })";
}

std::string RegexInfo::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::meta
