// Preferences folders where a damaged file cannot be set aside under any
// name, as a player may have them: a folder the game may not write in, one
// the player makes writable while the game runs, and one whose path leaves
// no room for a longer name beside the file. Tests run as root, whom no
// folder's mode stops, so the read-only cases run in a child as nobody.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace testsupport {

struct BlockedFolder {
  std::string what;
  std::string path;
  bool readOnly = false;            // the child runs as nobody
  bool writableBeforeSave = false;  // the player makes it writable
};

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
// the path limit.
inline std::vector<BlockedFolder> MakeBlockedFolders(const TempDir& dir, size_t nameLength) {
  chmod(dir.path().c_str(), 0755);
  std::vector<BlockedFolder> folders = {
      {"a read-only folder", dir / "read-only", true, false},
      {"a read-only folder the player makes writable before the save", dir / "made-writable", true, true},
      {"a folder path near the path limit", MakeFolderOfLength(dir / "deep", PATH_MAX - 2 - nameLength)},
  };
  for (const BlockedFolder& folder : folders) {
    if (!folder.readOnly) continue;
    mkdir(folder.path.c_str(), 0555);
    // Nobody owns it, so that nobody may make it writable.
    if (geteuid() == 0 && chown(folder.path.c_str(), 65534, 65534) != 0) return {};
    chmod(folder.path.c_str(), 0555);
  }
  return folders;
}

// In the child, before the file is read: root writes in any folder.
inline void EnterAsPlayer(const BlockedFolder& folder) {
  if (!folder.readOnly || geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(3);
}

// In the child, between the load and the save.
inline void BeforeSave(const BlockedFolder& folder) {
  if (folder.writableBeforeSave && chmod(folder.path.c_str(), 0755) != 0) std::_Exit(4);
}

// What a child that loaded the damaged file at path and then tried `saves`
// saves of it told on stderr: one line from the load, beginning with
// `loadWords` and naming the file, then one line from each save, naming it.
inline ::testing::AssertionResult ToldOfAHeldFile(const std::string& told, const std::string& loadWords,
                                                  const std::string& path, int saves) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < told.size();) {
    const size_t end = told.find('\n', start);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "an unfinished line in:\n" << told;
    lines.push_back(told.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() != static_cast<size_t>(1 + saves))
    return ::testing::AssertionFailure() << lines.size() << " lines, not " << 1 + saves << ":\n" << told;
  if (lines[0].rfind(loadWords + " \"" + path + "\" was damaged and could not be kept aside", 0) != 0)
    return ::testing::AssertionFailure() << "the load's line is not the first:\n" << told;
  for (int s = 1; s <= saves; ++s)
    if (lines[s].find("\"" + path + "\" is not saved") == std::string::npos)
      return ::testing::AssertionFailure() << "line " << s + 1 << " is no save's:\n" << told;
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
