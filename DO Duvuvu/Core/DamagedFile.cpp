#include "DamagedFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A path a damaged file was set aside from (its next save may only make a
// new file) or where one is held. The game names each of its files by one
// path for the whole run.
struct KeptPath {
  std::string path;
  bool held = false;
};

std::mutex gKeptLock;
// Never destroyed: a save may still run from an exit handler.
std::vector<KeptPath>& KeptPaths() {
  static auto* paths = new std::vector<KeptPath>;
  return *paths;
}

void Keep(const std::string& path, bool held) {
  std::lock_guard<std::mutex> lock(gKeptLock);
  std::vector<KeptPath>& paths = KeptPaths();
  std::erase_if(paths, [&](const KeptPath& old) { return old.path == path; });
  paths.push_back({path, held});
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

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // A file system without the flag (FUSE, NFS): a second name made by link
  // fails where the name is taken, as the flag would; a plain rename would
  // replace what another writer made there since it was looked at. Where
  // links cannot be made (folders, some file systems) nothing moves.
  if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return false;
  if (unlink(from.c_str()) == 0) return true;
  const int error = errno;
  unlink(to.c_str());
  errno = error;
  return false;
}

std::string SetDamagedFileAside(const std::string& path) {
  const std::string aside = SetAside(path);
  Keep(path, aside.empty());
  return aside;
}

std::string KeepUnusableFile(const char* what, const std::string& path, int readError, const char* instead) {
  const std::string aside = SetDamagedFileAside(path);
  const std::string why =
      readError ? std::string("could not be read (") + std::strerror(readError) + ")" : "was damaged";
  if (aside.empty())
    std::fprintf(stderr, "%s \"%s\" %s and could not be kept aside; it stays as it is, and %s.\n", what, path.c_str(),
                 why.c_str(), instead);
  else if (readError)
    std::fprintf(stderr, "%s \"%s\" %s; it is kept as \"%s\" and %s.\n", what, path.c_str(), why.c_str(),
                 aside.c_str(), instead);
  else
    std::fprintf(stderr, "%s %s; it is kept as \"%s\" and %s.\n", what, why.c_str(), aside.c_str(), instead);
  return aside;
}

bool NothingAtPath(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

int StreamReadError(std::FILE* stream) {
  struct stat info;
  if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  if (!std::ferror(stream)) return 0;
  return errno ? errno : EIO;
}

SaveAtPath HowToSaveAt(const std::string& path) {
  std::lock_guard<std::mutex> lock(gKeptLock);
  const std::vector<KeptPath>& paths = KeptPaths();
  const auto kept = std::find_if(paths.begin(), paths.end(), [&](const KeptPath& k) { return k.path == path; });
  if (kept == paths.end()) return SaveAtPath::kReplace;
  // Whatever stands where a file is held may be that file, or one the player
  // put there; the table or settings in memory never read either.
  if (kept->held && !NothingAtPath(path)) return SaveAtPath::kRefused;
  return SaveAtPath::kCreateOnly;
}

void MadeNewFileAt(const std::string& path) {
  std::lock_guard<std::mutex> lock(gKeptLock);
  std::erase_if(KeptPaths(), [&](const KeptPath& kept) { return kept.path == path; });
}

bool IsHeldDamagedFile(const std::string& path) { return HowToSaveAt(path) == SaveAtPath::kRefused; }
