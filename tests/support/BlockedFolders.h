// Preferences folders where a damaged file cannot be set aside under any
// name, as a player may have them: a folder the game may not write in, one
// the player makes writable while the game runs, and one whose path leaves
// no room for a longer name beside the file; files a player cannot read; and
// the ways he may mend a held file while the game runs. No folder's or
// file's mode stops root, so as root these cases run in a child as nobody,
// or, where root cannot become nobody (a user namespace that maps root
// alone), as root without his capabilities, the owner of the files then;
// run by anyone else, they run as him. A mode stops each of them.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct BlockedFolder {
  std::string what;
  std::string path;
  bool readOnly = false;            // closed as the child enters
  bool writableBeforeSave = false;  // the player makes it writable
};

// Whether root runs the player's part as nobody, and so gives nobody the
// files and folders that are the player's.
inline bool PlayerIsNobody() { return geteuid() == 0 && WhyNoOtherUser().empty(); }

// Makes base and folders nested in it, each name at most 50 bytes, so that
// the path answered is exactly length bytes long; empty on failure.
inline std::string MakeFolderOfLength(const std::string& base, size_t length) {
  std::string path = base;
  if (mkdir(path.c_str(), 0755) != 0) return {};
  while (path.size() < length) {
    size_t name = std::min<size_t>(50, length - path.size() - 1);
    if (length - path.size() - 1 - name == 1) --name;  // the next needs a slash and a byte
    path += "/" + std::string(name, 'd');
    if (mkdir(path.c_str(), 0755) != 0) return {};
  }
  return path.size() == length ? path : std::string();
}

// The three folders, made below dir (opened to nobody), for a file name of
// nameLength bytes: the nested one leaves that file's path one byte short of
// the path limit. The read-only ones stay writable until the child enters
// (EnterAsPlayer), so that the test may put its files in them first.
inline std::vector<BlockedFolder> MakeBlockedFolders(const TempDir& dir, size_t nameLength) {
  chmod(dir.path().c_str(), 0755);
  std::vector<BlockedFolder> folders = {
      {"a read-only folder", dir / "read-only", true, false},
      {"a read-only folder the player makes writable before the save", dir / "made-writable", true, true},
      {"a folder path near the path limit", MakeFolderOfLength(dir / "deep", PATH_MAX - 2 - nameLength)},
  };
  for (const BlockedFolder& folder : folders) {
    if (!folder.readOnly) continue;
    if (mkdir(folder.path.c_str(), 0755) != 0) return {};
    // The player's, so that he may make it writable.
    if (PlayerIsNobody() && chown(folder.path.c_str(), 65534, 65534) != 0) return {};
  }
  return folders;
}

// The player's own folder and one he may only read, below dir.
inline std::vector<BlockedFolder> OwnAndReadOnlyFolders(const TempDir& dir) {
  std::vector<BlockedFolder> folders = MakeBlockedFolders(dir, 1);
  if (folders.empty() || mkdir((dir / "own").c_str(), 0755) != 0) return {};
  return {{"the player's own folder", dir / "own"}, folders[0]};
}

// A file of the player's at path, holding bytes, that he may read whatever
// the caller's umask: where the player is nobody it stays root's, which in a
// read-only folder the player cannot change.
inline bool WritePlayersFile(const std::string& path, const std::string& bytes) {
  return WriteFile(path, bytes) && chmod(path.c_str(), 0644) == 0;
}

// In a child: nobody.
inline void EnterAsNobody() {
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
}

// In a child: the player, whom a file's mode stops (root reads any file).
// Root becomes nobody, or, where he cannot, sheds every capability: the
// bounding set goes too, or a program he starts would have them all back.
inline void EnterAsPlayer() {
  if (geteuid() != 0) return;
  if (PlayerIsNobody()) return EnterAsNobody();
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0) std::_Exit(3);
  for (int capability = 0, held; (held = prctl(PR_CAPBSET_READ, capability, 0, 0, 0)) >= 0; ++capability)
    if (held == 1 && prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) std::_Exit(3);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capset, &header, none) != 0) std::_Exit(3);
}

// Why the cases about what a player cannot reach cannot run here, or "":
// root who can neither become nobody nor shed his capabilities has no one
// a mode stops; anyone else runs them as himself.
inline std::string WhyNoPlayer() {
  static const std::string why = [] {
    if (geteuid() != 0 || PlayerIsNobody()) return std::string();
    const pid_t child = fork();
    if (child == 0) {
      EnterAsPlayer();
      std::_Exit(0);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return std::string();
    return WhyNoOtherUser() + ", nor can he shed his capabilities";
  }();
  return why;
}

// In the child, before the file is read: a read-only folder is closed, and
// root, who writes in any folder, enters as the player.
inline void EnterAsPlayer(const BlockedFolder& folder) {
  if (!folder.readOnly) return;
  if (chmod(folder.path.c_str(), 0555) != 0) std::_Exit(3);
  EnterAsPlayer();
}

// In the child, between the load and the save.
inline void BeforeSave(const BlockedFolder& folder) {
  if (folder.writableBeforeSave && chmod(folder.path.c_str(), 0755) != 0) std::_Exit(4);
}

// What a save says where the player put or changed what stands at a held
// path after the load.
inline const char kChangedSinceTheLoad[] =
    "what stands there now was put there or changed after the load, and nothing in this run has read it, so it stays "
    "as it is";

// What a child that loaded the file at path and then tried `saves` saves of
// it told on stderr: one line from the load, beginning with `loadWords`,
// naming the file and saying why it was not used (`why`, "was damaged" or
// "could not be read (<reason>)"), then one line from each save, naming it
// and saying why it wrote nothing: `refusal`, by default that the file held
// there could not be used for the reason the load gave.
inline ::testing::AssertionResult ToldOfAHeldFile(const std::string& told, const std::string& loadWords,
                                                  const std::string& path, int saves,
                                                  const std::string& why = "was damaged",
                                                  const std::string& refusal = "") {
  std::vector<std::string> lines;
  for (size_t start = 0; start < told.size();) {
    const size_t end = told.find('\n', start);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "an unfinished line in:\n" << told;
    lines.push_back(told.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() != static_cast<size_t>(1 + saves))
    return ::testing::AssertionFailure() << lines.size() << " lines, not " << 1 + saves << ":\n" << told;
  if (lines[0].rfind(loadWords + " \"" + path + "\" " + why + " and could not be kept aside", 0) != 0)
    return ::testing::AssertionFailure() << "the load's line is not the first:\n" << told;
  const std::string saveLine = "The file \"" + path + "\" is not saved: " +
                               (refusal.empty() ? "it " + why + " and could not be kept aside, so it stays as it is"
                                                : refusal) +
                               ".";
  for (int s = 1; s <= saves; ++s)
    if (lines[s] != saveLine)
      return ::testing::AssertionFailure() << "line " << s + 1 << " is not \"" << saveLine << "\":\n" << told;
  return ::testing::AssertionSuccess();
}

// A good file of the player's that he cannot read, as an unprivileged player
// meets it: of mode 000, write-only, or left by another user (a run as root),
// in his own writable folder or in one he may only read.
struct UnreadableFile {
  std::string what;
  mode_t mode;
  bool anotherUsers;
  bool folderWritable;
};

// Why the row cannot be made in this run, or "": only root, whose player is
// nobody, can leave him a file that is another user's.
inline std::string WhyNotMade(const UnreadableFile& row) {
  if (const std::string why = WhyNoPlayer(); !why.empty()) return "\"" + row.what + "\": " + why;
  if (!row.anotherUsers || PlayerIsNobody()) return {};
  if (geteuid() == 0) return "\"" + row.what + "\" needs a user besides the player to own it, and " + WhyNoOtherUser();
  return "\"" + row.what + "\" needs root, who alone can leave the player another user's file";
}

inline std::vector<UnreadableFile> UnreadableFiles() {
  std::vector<UnreadableFile> rows;
  for (bool writable : {true, false}) {
    const std::string where = writable ? " in the player's own folder" : " in a folder he may only read";
    rows.push_back({"mode 000" + where, 0, false, writable});
    rows.push_back({"write-only" + where, 0200, false, writable});
    rows.push_back({"another user's" + where, 0600, true, writable});
  }
  return rows;
}

// The row's folder below dir (opened to nobody) with the file name in it
// holding bytes, and a folder named `beside` next to it where one is named;
// the folder's path, empty on failure.
inline std::string MakeUnreadableFile(const TempDir& dir, const UnreadableFile& row, const std::string& name,
                                      const std::string& bytes, const std::string& beside = "") {
  chmod(dir.path().c_str(), 0755);
  const std::string folder = dir / "player";
  if (mkdir(folder.c_str(), 0755) != 0) return {};
  if (!beside.empty() && mkdir((folder + "/" + beside).c_str(), 0755) != 0) return {};
  const std::string path = folder + "/" + name;
  if (!WriteFile(path, bytes)) return {};
  if (PlayerIsNobody()) {
    if (row.folderWritable && chown(folder.c_str(), 65534, 65534) != 0) return {};
    if (!row.anotherUsers && chown(path.c_str(), 65534, 65534) != 0) return {};
  }
  if (chmod(path.c_str(), row.mode) != 0 || chmod(folder.c_str(), row.folderWritable ? 0755 : 0555) != 0) return {};
  return folder;
}

// The bytes of a file its mode closes to its owner too: only root reads it as
// it is, so it is opened to him for the look and its mode put back.
inline std::string ReadClosedFile(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || chmod(path.c_str(), 0400) != 0) return {};
  const std::string bytes = ReadFile(path);
  return chmod(path.c_str(), info.st_mode & 07777) == 0 ? bytes : std::string();
}

// Where the row's file at path, holding bytes, went once a child as the
// player loaded it and tried `saves` saves: in his own folder it is kept as
// "<path>.damaged", told in one line (`what`, "The preferences file", and
// `instead`, what took its place); in a read-only folder it stays, held, and
// each save says it wrote nothing. Its bytes and mode are as they were.
inline ::testing::AssertionResult KeptUnreadableFile(const UnreadableFile& row, const std::string& path,
                                                     const std::string& bytes, const std::string& told,
                                                     const std::string& what, const std::string& instead, int saves) {
  const std::string why = "could not be read (Permission denied)";
  const std::string kept = row.folderWritable ? path + ".damaged" : path;
  struct stat info;
  if (stat(kept.c_str(), &info) != 0) return ::testing::AssertionFailure() << "the file is not at " << kept;
  if ((info.st_mode & 07777) != row.mode) return ::testing::AssertionFailure() << "its mode changed at " << kept;
  if (ReadClosedFile(kept) != bytes) return ::testing::AssertionFailure() << "the file's bytes are not at " << kept;
  if (!row.folderWritable) return ToldOfAHeldFile(told, what, path, saves, why);
  const std::string line =
      what + " \"" + path + "\" " + why + "; it is kept as \"" + kept + "\" and " + instead + ".\n";
  if (told != line) return ::testing::AssertionFailure() << "told:\n" << told << "not:\n" << line;
  return ::testing::AssertionSuccess();
}

// How a player may mend or replace a file the game holds while it runs; the
// good bytes go where he puts them. The last removes it.
struct PlayerChange {
  std::string what;
  bool throughLink;  // the path is a link to the file
  bool removes;
  void (*change)(const std::string& path, const std::string& good);
};

inline std::vector<PlayerChange> PlayerChanges() {
  return {
      {"the file replaced by a good one", false, false,
       [](const std::string& path, const std::string& good) {
         WriteFile(path + " new", good);
         std::rename((path + " new").c_str(), path.c_str());
       }},
      {"the file rewritten in place", false, false,
       [](const std::string& path, const std::string& good) { WriteFile(path, good); }},
      {"the target of the link in its place repaired", true, false,
       [](const std::string& path, const std::string& good) {
         char target[4096] = {0};
         if (readlink(path.c_str(), target, sizeof target - 1) > 0) WriteFile(target, good);
       }},
      {"the file removed", false, true, [](const std::string& path, const std::string&) { std::remove(path.c_str()); }},
  };
}

// The damaged file at path for the change, the player's to rewrite; where
// the change goes through a link, path is a link to a file in a writable
// folder beside path's own.
inline bool MakeHeldFile(const std::string& path, const std::string& bytes, const PlayerChange& change) {
  std::string file = path;
  if (change.throughLink) {
    file = path.substr(0, path.rfind('/')) + "-target";
    if (mkdir(file.c_str(), 0755) != 0 || (PlayerIsNobody() && chown(file.c_str(), 65534, 65534) != 0)) return false;
    file += "/linked";
    if (symlink(file.c_str(), path.c_str()) != 0) return false;
  }
  if (!WriteFile(file, bytes)) return false;
  return !PlayerIsNobody() || chown(file.c_str(), 65534, 65534) == 0;
}

}  // namespace testsupport
