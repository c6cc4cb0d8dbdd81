// A preferences folder of the fuzz target's own, made once and removed at
// exit; AppData names it. In memory where there is a memory file system
// (every save syncs its file), else in $TMPDIR.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

inline const char* MakeFuzzPrefsFolder() {
  // Plain storage: the folder is removed after static strings are gone.
  static char memoryFolder[] = "/dev/shm/fuzz-prefs-XXXXXX";
  static char diskFolder[256] = "";
  static const char* folder = nullptr;
  folder = mkdtemp(memoryFolder);
  if (!folder) {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(diskFolder, sizeof diskFolder, "%s/fuzz-prefs-XXXXXX", tmp && std::strlen(tmp) < 200 ? tmp : "/tmp");
    folder = mkdtemp(diskFolder);
  }
  if (!folder) std::abort();
  setenv("AppData", folder, 1);
  std::atexit([] { std::filesystem::remove_all(folder); });
  return folder;
}
