// The built bundle copied into a test's own folder, for a program run as
// another user: the checkout, and so the build, may lie below a folder only
// its owner may pass (root's home is 0700), which that user cannot reach.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct BundleCopy {
  std::string program;  // empty when the copy failed
  // Entries for StartBundleProgram: the sanitizers' options with each file
  // they name (the leak suppressions) copied beside the bundle.
  std::vector<std::string> environment;
};

// Copies the bundle at `bundle` into folder (made where missing, and opened
// to every user) as "Kestrova", every folder and file in it readable by
// every user.
inline BundleCopy CopyBundleFor(const std::string& bundle, const std::string& folder) {
  namespace fs = std::filesystem;
  constexpr fs::perms kRead = fs::perms::group_read | fs::perms::others_read;
  constexpr fs::perms kPass = fs::perms::group_exec | fs::perms::others_exec;
  BundleCopy copy;
  std::error_code error;
  const fs::path to = fs::path(folder) / "Kestrova";
  fs::create_directories(folder, error);
  if (!error) fs::copy(bundle, to, fs::copy_options::recursive, error);
  if (error || chmod(folder.c_str(), 0755) != 0) return copy;
  fs::permissions(to, kRead | kPass, fs::perm_options::add, error);
  // What its owner may run, the player may too: a build under a umask such as
  // 077 leaves the program its owner's alone.
  for (fs::recursive_directory_iterator it(to, error), end; !error && it != end; it.increment(error)) {
    const bool passes = it->is_directory() || (it->status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(it->path(), passes ? kRead | kPass : kRead, fs::perm_options::add, error);
  }
  if (error) return copy;
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* value = std::getenv(name);
    if (!value) continue;
    std::string options;
    for (size_t start = 0, stop = 0; stop != std::string::npos; start = stop + 1) {
      stop = std::string_view(value).find(':', start);
      std::string option(std::string_view(value).substr(start, stop - start));
      const std::string key = "suppressions=";
      if (option.rfind(key, 0) == 0) {
        const std::string file = folder + "/" + name + "-suppressions";
        if (!fs::copy_file(option.substr(key.size()), file, error)) return copy;
        fs::permissions(file, kRead, fs::perm_options::add, error);
        if (error) return copy;
        option = key + file;
      }
      options += (options.empty() ? "" : ":") + option;
    }
    copy.environment.push_back(std::string(name) + "=" + options);
  }
  copy.program = to.string() + "/Contents/MacOS/Kestrova";
  return copy;
}

}  // namespace testsupport
