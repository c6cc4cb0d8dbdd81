#include "DisplayLoss.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Sys.h"

namespace {

// Read by the grace's handler too.
std::atomic<void (*)()> gDisplayLostSave{nullptr};
// Main thread only: every save and every end runs there.
bool gEndingSaveMade = false;
// Read by the grace's handler: the end has nothing left to save.
std::atomic<bool> gEndingSaveDone{false};

constexpr int kSockets = static_cast<int>(DisplaySocket::Count);
std::atomic<int> gSockets[kSockets] = {-1, -1, -1};
std::atomic<bool> gCut{false};
std::atomic<bool> gVideoStarting{false};
std::atomic<bool> gShowWaits{false};
std::atomic<bool> gShowCut{false};  // a cut made while the show waited
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<void (*)()>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

// Where the display's connections lead: a connection still being opened
// (inside XOpenDisplay, or SDL's first Wayland round trip) is known to no one
// who could note it, so the cut looks for it among the process's sockets.
struct DisplayAddresses {
  char xPath[32] = {};  // the end of the X server's socket path, "/.X11-unix/X<n>"; empty for none
  int xPort = 0;        // the X server's TCP port, 6000 + <n>; 0 for none
  char waylandPath[128] = {};  // "/" and the compositor's socket name; empty for none
};
// Two, so that the handler reads one whole while the other is written; -1
// while no search is on.
DisplayAddresses gAddresses[2];
std::atomic<int> gAddressesIn{-1};

// DISPLAY's number, as in "[host]:<n>[.screen]".
std::optional<int> XDisplayNumber() {
  const std::optional<std::string> display = GetEnvironment("DISPLAY");
  if (!display) return std::nullopt;
  const size_t colon = display->rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  const size_t end = display->find('.', colon);
  const std::string number = display->substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
  if (number.empty() || number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::atoi(number.c_str());
}

DisplayAddresses AddressesFromEnvironment() {
  DisplayAddresses a;
  if (const std::optional<int> number = XDisplayNumber()) {
    std::snprintf(a.xPath, sizeof a.xPath, "/.X11-unix/X%d", *number);
    a.xPort = 6000 + *number;
  }
  // The Wayland library's own default.
  std::string name = GetEnvironment("WAYLAND_DISPLAY").value_or("");
  if (name.empty()) name = "wayland-0";
  name = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  if (!name.empty() && name.size() + 1 < sizeof a.waylandPath)
    std::snprintf(a.waylandPath, sizeof a.waylandPath, "/%s", name.c_str());
  return a;
}

// Handler-safe from here on.

bool EndsWith(const char* text, size_t length, const char* suffix) {
  size_t suffixLength = 0;
  while (suffix[suffixLength] != '\0') ++suffixLength;
  if (suffixLength == 0 || suffixLength > length) return false;
  for (size_t i = 0; i < suffixLength; ++i)
    if (text[length - suffixLength + i] != suffix[i]) return false;
  return true;
}

// Whether the socket's far end is the display: the server's or compositor's
// socket by its path (the abstract name X servers also listen on ends the
// same), or the X server's TCP port.
bool LeadsToTheDisplay(int fd, const DisplayAddresses& a) {
  sockaddr_storage peer;
  socklen_t size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
  if (peer.ss_family == AF_UNIX) {
    const size_t offset = offsetof(sockaddr_un, sun_path);
    if (size <= offset + 1) return false;
    const char* path = reinterpret_cast<const sockaddr_un*>(&peer)->sun_path;
    size_t room = size - offset;
    // An abstract name starts with a nul; the name, either way, ends at one
    // or at the address's end.
    if (path[0] == '\0') {
      ++path;
      --room;
    }
    size_t length = 0;
    while (length < room && path[length] != '\0') ++length;
    return EndsWith(path, length, a.xPath) || EndsWith(path, length, a.waylandPath);
  }
  if (a.xPort == 0) return false;
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) == a.xPort;
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port) == a.xPort;
  return false;
}

// As the kernel hands /proc's entries out.
struct DirectoryEntry {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Every socket of the process that leads to the display, by /proc/self/fd
// (getdents64: no allocation, unlike readdir).
void CutSocketsLeadingTo(const DisplayAddresses& a) {
  const int folder = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  alignas(8) char entries[2048];
  for (;;) {
    const long got = syscall(SYS_getdents64, folder, entries, sizeof entries);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const char* digit = entries + at + offsetof(DirectoryEntry, name);
      at += reinterpret_cast<const DirectoryEntry*>(entries + at)->length;
      int fd = 0;
      if (*digit == '\0') continue;
      for (; *digit >= '0' && *digit <= '9'; ++digit) fd = fd * 10 + (*digit - '0');
      if (*digit != '\0' || fd == folder || !LeadsToTheDisplay(fd, a)) continue;
      shutdown(fd, SHUT_RDWR);
      gCut.store(true);
    }
  }
  close(folder);
}

}  // namespace

void SetDisplayLostSave(void (*save)()) { gDisplayLostSave.store(save); }

void RunEndingSave() {
  void (*save)() = gDisplayLostSave.load();
  if (!gEndingSaveMade && save) {
    gEndingSaveMade = true;
    save();
  }
  gEndingSaveDone.store(true);
}

// The save is a file operation, and _exit rather than exit, since atexit
// handlers and static destructors (SDL's, Mesa's) would talk to the display.
void EndForLostDisplay() {
  RunEndingSave();
  FlushStandardStreams();
  _exit(0);
}

void NoteDisplaySocket(DisplaySocket which, int fd) { gSockets[static_cast<int>(which)].store(fd); }

void MarkVideoStarting(bool starting) { gVideoStarting.store(starting); }

bool GraceEndsAtOnce() {
  return (gVideoStarting.load() && gDisplayLostSave.load() == nullptr) || gEndingSaveDone.load();
}

void MarkShowWaitsOnCompositor(bool waiting) {
  gShowCut.store(false);
  gShowWaits.store(waiting);
}

bool HeldInACutShow() { return gShowWaits.load() && gShowCut.load(); }

void SearchDisplaySockets(bool on) {
  if (!on) {
    gAddressesIn.store(-1);
    return;
  }
  const int slot = gAddressesIn.load() == 0 ? 1 : 0;
  gAddresses[slot] = AddressesFromEnvironment();
  gAddressesIn.store(slot);
}

// A socket shut down wakes a poll on it and fails a write blocked on it (the
// process ignores SIGPIPE once video is up); the display library then sees
// its connection gone.
void CutDisplaySockets() {
  const int saved = errno;
  for (std::atomic<int>& socket : gSockets) {
    if (const int fd = socket.load(); fd >= 0) {
      shutdown(fd, SHUT_RDWR);
      gCut.store(true);
    }
  }
  if (const int slot = gAddressesIn.load(); slot >= 0) CutSocketsLeadingTo(gAddresses[slot]);
  if (gShowWaits.load() && gCut.load()) gShowCut.store(true);
  errno = saved;
}

// SDL's Wayland teardown on a cut connection goes on, each call failing, and
// the rest of the shut-down after it: seconds on a busy machine.
void EndIfDisplaysCut() {
  if (gCut.load()) EndForLostDisplay();
}
