#include "UserFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

FileTrouble Trouble(FileTrouble::Kind kind, int error = 0, unsigned type = 0) {
  FileTrouble trouble;
  trouble.kind = kind;
  trouble.error = error;
  trouble.type = type;
  return trouble;
}

// A failed open or stat of something that is there.
FileTrouble FailedOn(int error) {
  return Trouble(IsPassingError(error) ? FileTrouble::kPassing : FileTrouble::kUnreadable, error);
}

// What stands there, where it is no regular file.
FileTrouble NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return Trouble(FileTrouble::kUnreadable, EISDIR);
  return Trouble(FileTrouble::kNotAFile, 0, static_cast<unsigned>(mode & S_IFMT));
}

const char* TypeName(unsigned type) {
  switch (type) {
    case S_IFIFO: return "a named pipe";
    case S_IFSOCK: return "a socket";
    case S_IFCHR:
    case S_IFBLK: return "a device";
    default: return "something else";
  }
}

}  // namespace

bool IsPassingError(int error) {
  return error == EMFILE || error == ENFILE || error == ENOMEM || error == EINTR || error == EAGAIN;
}

std::FILE* OpenUserFile(const std::string& path, FileTrouble* trouble) {
  *trouble = Trouble(FileTrouble::kNone);
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      *trouble = Trouble(FileTrouble::kNoFile);
    else
      *trouble = Trouble(IsPassingError(error) ? FileTrouble::kPassing : FileTrouble::kUnknown, error);
    return nullptr;
  }
  // A link is followed; one to nothing cannot be read.
  if (stat(path.c_str(), &info) != 0) {
    *trouble = FailedOn(errno);
    return nullptr;
  }
  // Opening a pipe would wait for a writer, and a device may do anything.
  if (!S_ISREG(info.st_mode)) {
    *trouble = NotAFile(info.st_mode);
    return nullptr;
  }
  // Not blocking even where another thing was put there since it was looked at.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *trouble = FailedOn(errno);
    return nullptr;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *trouble = S_ISREG(info.st_mode) ? FailedOn(errno) : NotAFile(info.st_mode);
    close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* stream = fdopen(fd, "rb");
  if (!stream) {
    *trouble = FailedOn(errno);
    close(fd);
  }
  return stream;
}

FileTrouble ReadTrouble(int error) { return error ? FailedOn(error) : Trouble(FileTrouble::kNone); }

std::string TroubleWords(const FileTrouble& trouble) {
  const std::string reason = std::string("(") + std::strerror(trouble.error) + ")";
  switch (trouble.kind) {
    case FileTrouble::kDamaged: return "was damaged";
    case FileTrouble::kUnreadable: return "could not be read " + reason;
    case FileTrouble::kNotAFile: return std::string("is not a file but ") + TypeName(trouble.type);
    case FileTrouble::kPassing: return "could not be read in this run " + reason;
    case FileTrouble::kUnknown: return "could not be looked at " + reason;
    default: return {};
  }
}
