// A scratch directory for tests, and the special files they walk: FIFOs and
// sockets. The directory's name holds the process id and the test's name, so
// checkouts testing at the same time never share one; it is removed with
// everything in it when the value goes.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zk::platform::testing {

class ScratchDirectory {
 public:
  // Makes an empty directory named after `label` under $TMPDIR or /tmp.
  explicit ScratchDirectory(std::string_view label) {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr ? tmp : "/tmp") + "/zk_" + std::string(label) + "_" +
            std::to_string(::getpid());
    remove_all();
    ::mkdir(path_.c_str(), 0755);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() {
    for (int fd : sockets_) ::close(fd);
    remove_all();
  }

  const std::string& path() const { return path_; }
  // The path of `relative` inside the directory.
  std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

  // Each of these returns whether the file was made.
  bool write_file(std::string_view relative, std::string_view contents) const {
    std::ofstream out(*this / relative, std::ios::binary);
    out << contents;
    return static_cast<bool>(out);
  }
  bool make_directory(std::string_view relative) const { return ::mkdir((*this / relative).c_str(), 0755) == 0; }
  bool make_symlink(std::string_view target, std::string_view relative) const {
    return ::symlink(std::string(target).c_str(), (*this / relative).c_str()) == 0;
  }
  bool make_hard_link(std::string_view existing, std::string_view relative) const {
    return ::link((*this / existing).c_str(), (*this / relative).c_str()) == 0;
  }
  bool make_fifo(std::string_view relative) const { return ::mkfifo((*this / relative).c_str(), 0644) == 0; }
  // A bound Unix-domain socket, kept open while the directory lives.
  bool make_socket(std::string_view relative) {
    const std::string path = *this / relative;
    struct sockaddr_un address = {};
    if (path.size() >= sizeof(address.sun_path)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockets_.push_back(fd);
    address.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), address.sun_path);
    return ::bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0;
  }

 private:
  void remove_all() const { std::system(("rm -rf '" + path_ + "'").c_str()); }

  std::string path_;
  std::vector<int> sockets_;
};

}  // namespace zk::platform::testing
