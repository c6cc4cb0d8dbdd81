// Points the game's data folder ($AppData) at a folder for as long as it
// lives, then puts back what stood before.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class ScopedAppData {
 public:
  explicit ScopedAppData(const std::string& folder) {
    if (const char* old = std::getenv("AppData")) saved_ = old;
    setenv("AppData", folder.c_str(), 1);
  }
  ~ScopedAppData() {
    if (saved_)
      setenv("AppData", saved_->c_str(), 1);
    else
      unsetenv("AppData");
  }
  ScopedAppData(const ScopedAppData&) = delete;
  ScopedAppData& operator=(const ScopedAppData&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace testsupport
