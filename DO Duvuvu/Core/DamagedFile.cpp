#include "DamagedFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct HeldFile {
  std::string path;
  struct stat info;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::mutex gHeldLock;
// Never destroyed: a save may still run from an exit handler.
std::vector<HeldFile>& HeldFiles() {
  static auto* files = new std::vector<HeldFile>;
  return *files;
}

void Hold(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return;
  std::lock_guard<std::mutex> lock(gHeldLock);
  std::vector<HeldFile>& files = HeldFiles();
  // Files removed or replaced since they were held need no keeping.
  std::erase_if(files, [](const HeldFile& held) {
    struct stat now;
    return lstat(held.path.c_str(), &now) != 0 || !SameFile(now, held.info);
  });
  if (std::none_of(files.begin(), files.end(), [&](const HeldFile& held) { return SameFile(info, held.info); }))
    files.push_back({path, info});
}

// "<name>.damaged" (n 1) or "<name>.damaged <n>" beside the file, the name
// cut short where the whole would pass the folder's name limit or the path
// limit; empty when not one character of the name would fit.
std::string DamagedName(const std::string& path, unsigned long n) {
  std::string suffix = ".damaged";
  if (n > 1) suffix += " " + std::to_string(n);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  long nameLimit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (nameLimit <= 0) nameLimit = NAME_MAX;
  // The path limit counts the closing NUL.
  const size_t pathRoom = folder.size() < PATH_MAX - 1 ? PATH_MAX - 1 - folder.size() : 0;
  const size_t room = std::min(static_cast<size_t>(nameLimit), pathRoom);
  if (room <= suffix.size()) return {};
  size_t keep = std::min(name.size(), room - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  if (keep == 0) return {};
  return folder + name.substr(0, keep) + suffix;
}

// Fails with EEXIST, replacing nothing, when the new name is taken.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system without the flag: the name was free a moment ago.
  if (errno == EINVAL || errno == ENOSYS) return std::rename(from.c_str(), to.c_str()) == 0;
  return false;
}

std::string SetAside(const std::string& path) {
  for (unsigned long n = 1;; ++n) {
    const std::string name = DamagedName(path, n);
    if (name.empty()) return {};
    struct stat info;
    if (lstat(name.c_str(), &info) == 0) continue;
    if (errno != ENOENT) return {};
    if (RenameWithoutReplacing(path, name)) return name;
    if (errno != EEXIST) return {};
  }
}

}  // namespace

std::string SetDamagedFileAside(const std::string& path) {
  const std::string aside = SetAside(path);
  if (aside.empty()) Hold(path);
  return aside;
}

bool IsHeldDamagedFile(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return false;
  std::lock_guard<std::mutex> lock(gHeldLock);
  const std::vector<HeldFile>& files = HeldFiles();
  return std::any_of(files.begin(), files.end(), [&](const HeldFile& held) { return SameFile(info, held.info); });
}
