// Test helpers that give the process another standard input for a scope: a
// pipe holding some text, a file, the null device or a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace zk::platform::testing {

// What standard input is while a StdinReplacement lives.
enum class StdinSource { Pipe, NullDevice, RegularFile, Terminal };

class StdinReplacement {
 public:
  // Standard input becomes `source`; a pipe holds `text` (at most a pipe's
  // buffer) and then ends, a regular file is `file_path`.
  explicit StdinReplacement(StdinSource source, std::string_view text = {}, const std::string& file_path = {}) {
    saved_ = ::dup(0);
    int fd = -1;
    switch (source) {
      case StdinSource::Pipe: {
        int ends[2];
        if (::pipe(ends) != 0) break;
        if (::write(ends[1], text.data(), text.size()) < 0) {}
        ::close(ends[1]);
        fd = ends[0];
        break;
      }
      case StdinSource::NullDevice: fd = ::open("/dev/null", O_RDONLY); break;
      case StdinSource::RegularFile: fd = ::open(file_path.c_str(), O_RDONLY); break;
      case StdinSource::Terminal: {
        leader_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (leader_ < 0 || ::grantpt(leader_) != 0 || ::unlockpt(leader_) != 0) break;
        const char* name = ::ptsname(leader_);
        if (name != nullptr) fd = ::open(name, O_RDWR | O_NOCTTY);
        break;
      }
    }
    ok_ = fd >= 0 && ::dup2(fd, 0) == 0;
    if (fd >= 0) ::close(fd);
  }
  StdinReplacement(const StdinReplacement&) = delete;
  StdinReplacement& operator=(const StdinReplacement&) = delete;
  ~StdinReplacement() {
    ::dup2(saved_, 0);
    ::close(saved_);
    if (leader_ >= 0) ::close(leader_);
  }

  // Whether standard input was replaced.
  bool ok() const { return ok_; }

 private:
  int saved_ = -1;
  int leader_ = -1;
  bool ok_ = false;
};

}  // namespace zk::platform::testing
