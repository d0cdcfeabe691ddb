// `meta::Builder`: the options of one meta regex build, and the build itself
// from pattern strings or from `Hir` values.
//
// Pattern strings are all parsed before any is translated, so the error
// reported is the first parse error if any pattern fails to parse, else the
// first translation error. The patterns' facts then go into `RegexInfo`,
// the strategy is chosen, and the regex gets a new, empty cache pool.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "regex/meta/build_error.h"
#include "regex/meta/config.h"
#include "regex/meta/regex.h"
#include "regex/syntax/hir/hir.h"
#include "regex/syntax/hir/translate.h"

namespace zk::regex::meta {

class Builder {
 public:
  // Every option unset; the parser's and translator's defaults.
  Builder() = default;

  // Merges `config` into the builder's options (its set options win).
  Builder& configure(const Config& config) {
    config_ = config_.overwrite(config);
    return *this;
  }
  // Copies the syntax options into the parser and translator settings.
  Builder& set_syntax(const SyntaxConfig& syntax);

  const Config& config() const { return config_; }

  // The regex of `patterns`, pattern i as pattern ID i. Pattern strings are
  // text: one that is not valid UTF-8 is a broken invariant of the caller.
  platform::Result<Regex, BuildError> build_many_from_strings(std::span<const std::string_view> patterns) const;
  platform::Result<Regex, BuildError> build_many_from_strings(const std::vector<std::string>& patterns) const;
  // The same build over a glob set's patterns.
  platform::Result<Regex, BuildError> build_many_for_glob_set(const std::vector<std::string>& patterns) const {
    return build_many_from_strings(patterns);
  }
  // The regex of `hirs`, which stay the caller's.
  platform::Result<Regex, BuildError> build_from_hirs(std::span<const syntax::hir::Hir> hirs) const;
  platform::Result<Regex, BuildError> build_from_hirs(std::span<const syntax::hir::Hir* const> hirs) const;

 private:
  Config config_;
  // Parser settings.
  std::uint32_t nest_limit_ = 250;
  bool ignore_whitespace_ = false;
  bool octal_ = false;
  bool empty_min_allowed_ = false;
  // Translator settings.
  bool utf8_ = true;
  syntax::hir::Flags flags_;
  std::uint8_t line_terminator_ = '\n';
};

}  // namespace zk::regex::meta
