// Helpers of the search tests: one search through the slice or the reader
// driver, or of a file by path, and its outcome (the calls a RecordingSink
// recorded and the error's text), a temporary file under a name of its own,
// and the check that a stop or an error answered at any
// call ends the search as it must: after a stop only finish follows, after
// an error nothing does.
#pragma once

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "platform/result.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/search.h"
#include "searcher/testing/recording_sink.h"

namespace zk::searcher::testing {

struct Outcome {
  std::vector<std::string> calls;
  std::string error;  // empty when the search succeeded
};

// Which driver a test search goes through: the slice search, or the reader
// search over reads of random sizes.
enum class Driver { Slice, Reader };

inline const char* driver_name(Driver driver) { return driver == Driver::Slice ? "slice" : "reader"; }

// Searches `haystack` through `driver` into `sink` (any sink); the reader
// delivers at most `max_read` bytes a read (0: as much as asked), in sizes
// chosen by `seed`.
template <typename M, typename S>
platform::Result<void, platform::IoError> search_into(LineSearcher& searcher, const M& matcher,
                                                      std::string_view haystack, Driver driver, S& sink,
                                                      std::uint64_t seed, std::size_t max_read) {
  if (driver == Driver::Slice) return searcher.search_slice(matcher, haystack, sink);
  platform::testing::ChunkedReader reader(haystack, max_read, seed);
  return searcher.search_reader(matcher, reader, sink);
}

// search_into with a RecordingSink, as its calls and the error's text.
template <typename M>
Outcome search_through(LineSearcher& searcher, const M& matcher, std::string_view haystack, Driver driver,
                       RecordingSink sink, std::uint64_t seed = 1, std::size_t max_read = 5) {
  const platform::Result<void, platform::IoError> result =
      search_into(searcher, matcher, haystack, driver, sink, seed, max_read);
  return Outcome{sink.calls(), result.ok() ? "" : result.error().display()};
}

// Searches the file at `path`.
template <typename M>
Outcome search_path_through(LineSearcher& searcher, const M& matcher, const std::string& path) {
  RecordingSink sink;
  platform::Result<void, platform::IoError> result = searcher.search_path(matcher, path, sink);
  return Outcome{sink.calls(), result.ok() ? "" : result.error().display()};
}

// The calls, one indented line each, for readable comparisons.
inline std::string joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& call : calls) out += "  " + call + "\n";
  return out;
}

// A temporary file holding `bytes`, removed when the value is destroyed.
class TempFile {
 public:
  TempFile(std::string_view prefix, std::string_view bytes) {
    // A name of its own: other checkouts may run the same test at the same time.
    static int counter = 0;
    path_ = ::testing::TempDir() + std::string(prefix) + std::to_string(std::random_device{}()) + "_" +
            std::to_string(counter++);
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs `search` (a RecordingSink in, an Outcome out) once unscripted, then
// once with each call but the last answering stop and once with it
// answering an error, and checks each outcome against the unscripted calls.
template <typename Search>
void expect_every_answer_at_every_call(Search&& search, const std::string& where) {
  const Outcome full = search(RecordingSink());
  ASSERT_EQ(full.error, "") << where;
  for (std::size_t k = 0; k + 1 < full.calls.size(); ++k) {
    for (const RecordingSink::Answer answer : {RecordingSink::Answer::Stop, RecordingSink::Answer::Error}) {
      RecordingSink sink;
      sink.answer_at(k, answer);
      const Outcome got = search(sink);
      std::vector<std::string> expected(full.calls.begin(), full.calls.begin() + static_cast<long>(k) + 1);
      const std::string at = where + ", call " + std::to_string(k) +
                             (answer == RecordingSink::Answer::Stop ? " stops" : " fails");
      if (answer == RecordingSink::Answer::Error) {
        EXPECT_EQ(joined(got.calls), joined(expected)) << at;
        EXPECT_EQ(got.error, "scripted error at call " + std::to_string(k)) << at;
        continue;
      }
      ASSERT_EQ(got.calls.size(), expected.size() + 1) << at << "\n" << joined(got.calls);
      EXPECT_TRUE(got.calls.back().starts_with("finish ")) << at << ": " << got.calls.back();
      expected.push_back(got.calls.back());
      EXPECT_EQ(joined(got.calls), joined(expected)) << at;
      EXPECT_EQ(got.error, "") << at;
    }
  }
}

// expect_every_answer_at_every_call for each of `searchers` through both
// drivers over `haystack`; a failure names the searcher's index and the driver.
template <typename M>
void expect_every_answer_through_both_drivers(std::vector<LineSearcher>& searchers, const M& matcher,
                                              std::string_view haystack) {
  for (std::size_t s = 0; s < searchers.size(); ++s) {
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      expect_every_answer_at_every_call(
          [&](RecordingSink sink) { return search_through(searchers[s], matcher, haystack, driver, std::move(sink)); },
          "settings " + std::to_string(s) + ", " + driver_name(driver));
    }
  }
}

}  // namespace zk::searcher::testing
