// The set of patterns that a which-patterns-match search found: one flag per
// pattern of the regex and a count of the flags set.
//
// The capacity (the regex's pattern count) is fixed when the set is made and
// is at most 2,147,483,647. Inserting a pattern at or beyond it is refused
// with an error value (`try_insert`) or stops the program (`insert`). A set
// belongs to one search at a time; pools hand sets to searches, which clear
// them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "regex/util/identifiers.h"

namespace zk::regex::util {

// The failure of inserting a pattern that is not below the set's capacity.
struct PatternSetInsertError {
  PatternID attempted;
  std::size_t capacity = 0;

  // "PatternSetInsertError { attempted: PatternID(5), capacity: 3 }".
  std::string debug() const;
  bool operator==(const PatternSetInsertError&) const = default;
};

class PatternSet {
 public:
  // An empty set for patterns below `capacity`. A capacity above
  // 2,147,483,647 stops the program ("pattern set capacity exceeds limit of
  // 2147483647").
  explicit PatternSet(std::size_t capacity);

  // Adds `pattern`: true when it was not yet in the set. A pattern not below
  // the capacity stops the program ("PatternSet should have sufficient
  // capacity" and the insert error).
  bool insert(PatternID pattern);
  // Adds `pattern` as `insert` does, but a pattern not below the capacity
  // gives the insert error instead.
  platform::Result<bool, PatternSetInsertError> try_insert(PatternID pattern);

  std::size_t len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  bool is_full() const { return len_ == capacity_; }
  std::size_t capacity() const { return capacity_; }

  // Unsets every flag.
  void clear();

  // The patterns in the set, in increasing order.
  class Iterator {
   public:
    Iterator(const PatternSet* set, std::size_t next) : set_(set), next_(set->next_member(next)) {}
    PatternID operator*() const { return PatternID::new_unchecked(next_); }
    Iterator& operator++() {
      next_ = set_->next_member(next_ + 1);
      return *this;
    }
    bool operator==(const Iterator& other) const { return next_ == other.next_; }

   private:
    const PatternSet* set_;
    std::size_t next_;
  };
  class Range {
   public:
    explicit Range(const PatternSet* set) : set_(set) {}
    Iterator begin() const { return Iterator(set_, 0); }
    Iterator end() const { return Iterator(set_, set_->capacity_); }

   private:
    const PatternSet* set_;
  };
  Range iter() const { return Range(this); }

  // "PatternSet { len: 2, capacity: 5, which: [1, 4] }".
  std::string debug() const;

 private:
  // The first member at or after `from`, or the capacity when none.
  std::size_t next_member(std::size_t from) const;

  std::vector<std::uint64_t> which_;  // one bit per pattern
  std::size_t len_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace zk::regex::util
