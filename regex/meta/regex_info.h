// `RegexInfo`: the facts about a regex's patterns fixed when it is built,
// the options it was built with, each pattern's `Properties` and their
// union, shared by the strategy, its engines and the front door.
//
// Immutable after construction and read by every thread without locks; the
// handle is a reference count, so copying it is one atomic increment.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "regex/meta/config.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::meta {

// The shared record behind `RegexInfo`.
struct RegexInfoI {
  // The builder's options, unset where they were not given.
  Config config;
  // One record per pattern, in pattern order.
  std::vector<syntax::hir::Properties> props;
  // The union of `props`.
  syntax::hir::Properties props_union;
};

class RegexInfo {
 public:
  // The facts of `hirs` (one per pattern) under `config`.
  RegexInfo(Config config, std::span<const syntax::hir::Hir> hirs);
  RegexInfo(Config config, std::span<const syntax::hir::Hir* const> hirs);

  const Config& config() const { return inner_->config; }
  // The properties of each pattern, in pattern order.
  std::span<const syntax::hir::Properties> props() const { return inner_->props; }
  const syntax::hir::Properties& props_union() const { return inner_->props_union; }
  std::size_t pattern_len() const { return inner_->props.size(); }

  // "RegexInfo(RegexInfoI { config: ..., props: [...], props_union: ... })".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  std::shared_ptr<const RegexInfoI> inner_;
};

}  // namespace zk::regex::meta
