#include "DamagedFile.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Empty when the folder cannot tell.
std::string FreeDamagedName(const std::string& path) {
  for (unsigned long n = 1;; ++n) {
    std::string name = path + ".damaged";
    if (n > 1) name += " " + std::to_string(n);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
    if (status.type() == std::filesystem::file_type::not_found) return name;
    if (error) return {};
  }
}

}  // namespace

std::string SetDamagedFileAside(const std::string& path) {
  const std::string aside = FreeDamagedName(path);
  if (aside.empty() || std::rename(path.c_str(), aside.c_str()) != 0) return {};
  return aside;
}
