// What a player may meet at a file's path other than a file (a named pipe,
// a socket, a device), and a process with no descriptor left, as a reader
// of his files meets them.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

struct UnusualFile {
  std::string what;
  std::string words;  // what a line to the player says of it after its name
  mode_t type;        // what stands at the path itself
  bool (*make)(const std::string& path);
};

inline std::vector<UnusualFile> UnusualFiles() {
  return {
      {"a named pipe", "is not a file but a named pipe", S_IFIFO,
       [](const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }},
      {"a socket", "is not a file but a socket", S_IFSOCK,
       [](const std::string& path) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         if (path.size() >= sizeof address.sun_path) return false;
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         if (fd < 0) return false;
         const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       }},
      // Read, it would never end.
      {"a link to a device", "is not a file but a device", S_IFLNK,
       [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }},
  };
}

// The type of what stands at path itself, or 0.
inline mode_t TypeAt(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

// Fills the process's descriptor table, its limit lowered to 64 first, so
// that every open fails with "Too many open files" until Release.
class FullDescriptorTable {
 public:
  FullDescriptorTable() {
    getrlimit(RLIMIT_NOFILE, &old_);
    rlimit low = old_;
    low.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) held_.push_back(fd);
  }
  ~FullDescriptorTable() { Release(); }
  FullDescriptorTable(const FullDescriptorTable&) = delete;
  FullDescriptorTable& operator=(const FullDescriptorTable&) = delete;

  void Release() {
    for (int fd : held_) close(fd);
    held_.clear();
    setrlimit(RLIMIT_NOFILE, &old_);
  }

 private:
  rlimit old_{};
  std::vector<int> held_;
};

}  // namespace testsupport
