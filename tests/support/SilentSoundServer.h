// A sound server that hangs: a Unix socket of the test's own that takes every
// connection and never says a word. OpenAL Soft's pulse backend reaches it
// through PULSE_SERVER=unix:<path> (the pulse client library, libpulse0,
// comes with SDL2's packages); its open then waits for the server's answer.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class SilentSoundServer {
 public:
  explicit SilentSoundServer(const std::string& folder) : path_(folder + "/pulse.socket") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path) return;
    path_.copy(address.sun_path, path_.size());
    std::remove(path_.c_str());
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
      close(listener_);
      listener_ = -1;
      return;
    }
    taker_ = std::thread([this] {
      while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Held open, never read or written.
        taken_.push_back(connection);
        ++connections_;
      }
    });
  }
  ~SilentSoundServer() {
    stop_ = true;
    if (taker_.joinable()) taker_.join();
    for (const int connection : taken_) close(connection);
    if (listener_ >= 0) close(listener_);
    std::remove(path_.c_str());
  }
  SilentSoundServer(const SilentSoundServer&) = delete;
  SilentSoundServer& operator=(const SilentSoundServer&) = delete;

  bool ok() const { return listener_ >= 0; }
  // What PULSE_SERVER names.
  std::string Address() const { return "unix:" + path_; }
  // The connections taken so far.
  int Connections() const { return connections_; }

 private:
  std::string path_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::vector<int> taken_;
  std::thread taker_;
};

}  // namespace testsupport
