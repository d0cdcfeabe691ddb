// The prefilter option of the NFA engines' configurations: unset, set to no
// prefilter, or set to a shared prefilter handle.
//
// Unset and set-to-none both mean no prefilter; the difference matters only
// when two configurations merge, where a set option (even to none) wins. The
// handle is shared by reference count, never copied.
#pragma once

#include <optional>
#include <string>

#include "regex/meta/prefilter/prefilter.h"

namespace zk::regex::nfa {

class PrefilterSetting {
 public:
  // Unset.
  PrefilterSetting() = default;

  // Sets the option: a handle, or none for no prefilter.
  void set(const std::optional<meta::prefilter::Prefilter>& pre) {
    if (pre) {
      value_.emplace(*pre);
    } else {
      value_.emplace();
    }
  }

  // The prefilter to use; none when unset or set to none.
  const std::optional<meta::prefilter::Prefilter>& get() const {
    static const std::optional<meta::prefilter::Prefilter> kNone;
    return value_ ? *value_ : kNone;
  }

  // This setting, or `other` when `other` is set.
  PrefilterSetting overwrite(const PrefilterSetting& other) const { return other.value_ ? other : *this; }

  // "None", "Some(None)" or "Some(Some(Prefilter { ... }))".
  void append_debug(std::string& out) const {
    if (!value_) {
      out += "None";
    } else if (!*value_) {
      out += "Some(None)";
    } else {
      out += "Some(Some(";
      (*value_)->append_debug(out);
      out += "))";
    }
  }

 private:
  std::optional<std::optional<meta::prefilter::Prefilter>> value_;
};

}  // namespace zk::regex::nfa
