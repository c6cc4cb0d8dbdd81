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

// What stood at a path when a file was held there: the path itself and,
// through a link, its end. A file rewritten in place has another size or
// change time (the clock may not have moved on a fast rewrite).
struct Stamp {
  bool seen = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool operator==(const Stamp& a, const Stamp& b) {
  return a.seen == b.seen && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified == b.modified && a.changed == b.changed;
}

Stamp StampOf(const struct stat& info) {
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

struct Identity {
  Stamp path;
  Stamp end;
  int error = 0;  // why the path itself could not be looked at
  bool operator==(const Identity& other) const { return path == other.path && end == other.end; }
};

Identity IdentityOf(const std::string& path) {
  Identity identity;
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    identity.error = errno;
    return identity;
  }
  identity.path = StampOf(info);
  if (stat(path.c_str(), &info) == 0) identity.end = StampOf(info);
  return identity;
}

// A path a damaged file was set aside from (its next save may only make a
// new file) or where one is held, with why and what stood there. The game
// names each of its files by one path for the whole run.
struct KeptPath {
  std::string path;
  bool held = false;
  FileTrouble trouble;
  Identity identity;
};

std::mutex gKeptLock;
// Never destroyed: a save may still run from an exit handler.
std::vector<KeptPath>& KeptPaths() {
  static auto* paths = new std::vector<KeptPath>;
  return *paths;
}

void Keep(const std::string& path, bool held, const FileTrouble& trouble) {
  // Looked at after any try to move it: a link and unlink that failed
  // changed its change time.
  const Identity identity = held ? IdentityOf(path) : Identity{};
  std::lock_guard<std::mutex> lock(gKeptLock);
  std::vector<KeptPath>& paths = KeptPaths();
  std::erase_if(paths, [&](const KeptPath& old) { return old.path == path; });
  paths.push_back({path, held, trouble, identity});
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

std::string SetDamagedFileAside(const std::string& path, const FileTrouble& trouble) {
  const std::string aside = SetAside(path);
  Keep(path, aside.empty(), trouble);
  return aside;
}

std::string KeepUnusableFile(const char* what, const std::string& path, const FileTrouble& trouble,
                             const char* instead) {
  const std::string why = TroubleWords(trouble);
  // The file is whole, or nothing is known of it: it stays where it is.
  if (trouble.kind == FileTrouble::kPassing || trouble.kind == FileTrouble::kUnknown) {
    Keep(path, true, trouble);
    const char* hold = trouble.kind == FileTrouble::kPassing
                           ? "it stays as it is for the next start, no save of this run writes over it"
                           : "whether a file is there is not known, no save of this run writes there";
    std::fprintf(stderr, "%s \"%s\" %s; %s, and %s.\n", what, path.c_str(), why.c_str(), hold, instead);
    return {};
  }
  const std::string aside = SetDamagedFileAside(path, trouble);
  if (aside.empty())
    std::fprintf(stderr, "%s \"%s\" %s and could not be kept aside; it stays as it is, and %s.\n", what, path.c_str(),
                 why.c_str(), instead);
  else if (trouble.kind != FileTrouble::kDamaged)
    std::fprintf(stderr, "%s \"%s\" %s; it is kept as \"%s\" and %s.\n", what, path.c_str(), why.c_str(), aside.c_str(),
                 instead);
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

std::string WhySaveIsRefused(const std::string& path) {
  const Identity now = IdentityOf(path);
  std::lock_guard<std::mutex> lock(gKeptLock);
  const std::vector<KeptPath>& paths = KeptPaths();
  const auto kept = std::find_if(paths.begin(), paths.end(), [&](const KeptPath& k) { return k.path == path; });
  if (!now.path.seen)
    return std::string("what stands there could not be looked at (") + std::strerror(now.error) +
           "), so nothing is written there";
  if (kept == paths.end() || !kept->held || !(now == kept->identity))
    return "what stands there now was put there or changed after the load, and nothing in this run has read it, so "
           "it stays as it is";
  const std::string it = "it " + TroubleWords(kept->trouble);
  if (kept->trouble.kind == FileTrouble::kPassing) return it + ", so it stays as it is for the next start";
  return it + " and could not be kept aside, so it stays as it is";
}

void MadeNewFileAt(const std::string& path) {
  std::lock_guard<std::mutex> lock(gKeptLock);
  std::erase_if(KeptPaths(), [&](const KeptPath& kept) { return kept.path == path; });
}

bool IsHeldDamagedFile(const std::string& path) { return HowToSaveAt(path) == SaveAtPath::kRefused; }
