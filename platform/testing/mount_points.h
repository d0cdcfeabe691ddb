// Test support: a mount point to test the one-file-system rule against,
// found in this process's mount table.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace zk::platform::testing {

// A mount point directly under /dev that is a directory holding entries,
// from /proc/self/mountinfo; empty when there is none.
inline std::string dev_mount_point() {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, numbers, source, point;
    fields >> id >> parent >> numbers >> source >> point;
    if (point.rfind("/dev/", 0) != 0 || point.find('/', 5) != std::string::npos) continue;
    struct stat info = {};
    if (::stat(point.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    DIR* listing = ::opendir(point.c_str());
    if (listing == nullptr) continue;
    bool holds_entries = false;
    while (const dirent* record = ::readdir(listing)) {
      if (std::strcmp(record->d_name, ".") != 0 && std::strcmp(record->d_name, "..") != 0) {
        holds_entries = true;
        break;
      }
    }
    ::closedir(listing);
    if (holds_entries) return point;
  }
  return "";
}

}  // namespace zk::platform::testing
