// The session bus every test and every program a test starts is told of: an
// address in the test's own temporary folder where nothing listens. Left
// unnamed, libdbus and GLib (SDL's video start, a window manager, a tool)
// start a bus of their own through dbus-launch on the test's display, which
// outlives the test; named as the caller's, they would reach the player's
// desktop. A test that needs a bus starts one of its own (ProcessGroups.h).
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace testsupport {

inline std::string NoSessionBusAddress() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string path = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/no-session-bus";
  // D-Bus addresses take a few bytes as they stand and every other one as %xx.
  std::string address = "unix:path=";
  for (const char c : path) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        std::string_view("-_/.\\*").find(c) != std::string_view::npos) {
      address += c;
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      address += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return address;
}

}  // namespace testsupport
