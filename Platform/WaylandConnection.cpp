#include "WaylandConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include <map>

#include "DisplayLoss.h"

namespace {

// The frame callbacks asked and not yet answered, by window; a window
// answered, or not on Wayland, has none.
std::map<SDL_Window*, wl_callback*>& Undrawn() {
  static std::map<SDL_Window*, wl_callback*> undrawn;
  return undrawn;
}

void Drawn(void* window, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  Undrawn().erase(static_cast<SDL_Window*>(window));
}

const wl_callback_listener kDrawnListener = {Drawn};

}  // namespace

void EndIfCompositorGone(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
  const int fd = wl_display_get_fd(info.info.wl.display);
  NoteDisplaySocket(DisplaySocket::Wayland, fd);
  pollfd connection{fd, 0, 0};
  // Unread events may lie before the hang-up; none can follow it.
  if (poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    EndForLostDisplay();
}

void ForgetWaylandConnection() {
  for (const auto& [window, callback] : Undrawn()) wl_callback_destroy(callback);
  Undrawn().clear();
  NoteDisplaySocket(DisplaySocket::Wayland, -1);
}

void AskWhenWaylandDrawn(SDL_Window* window) {
  ForgetWaylandWindow(window);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.surface)
    return;
  wl_callback* callback = wl_surface_frame(info.info.wl.surface);
  if (!callback) return;
  wl_callback_add_listener(callback, &kDrawnListener, window);
  Undrawn()[window] = callback;
}

bool WaylandDrawn(SDL_Window* window) { return Undrawn().count(window) == 0; }

void ForgetWaylandWindow(SDL_Window* window) {
  const auto it = Undrawn().find(window);
  if (it == Undrawn().end()) return;
  wl_callback_destroy(it->second);
  Undrawn().erase(it);
}

void NameFixedWaylandSize(SDL_Window* window, int width, int height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
  auto* toplevel = reinterpret_cast<wl_proxy*>(info.info.wl.xdg_toplevel);
  auto* surface = reinterpret_cast<wl_proxy*>(info.info.wl.surface);
  // SDL listens on its own toplevel with the surface's data; libdecor's
  // toplevel carries libdecor's, and its frame would undo the limits.
  if (!toplevel || !surface || wl_proxy_get_user_data(toplevel) != wl_proxy_get_user_data(surface)) return;
  // xdg_toplevel's set_max_size and set_min_size (xdg-shell). Committed
  // here, so that they stand before the first buffer maps a new window: a
  // compositor chooses to float a window at its map.
  constexpr uint32_t kSetMaxSize = 7, kSetMinSize = 8;
  const uint32_t version = wl_proxy_get_version(toplevel);
  wl_proxy_marshal_flags(toplevel, kSetMaxSize, nullptr, version, 0, width, height);
  wl_proxy_marshal_flags(toplevel, kSetMinSize, nullptr, version, 0, width, height);
  wl_surface_commit(info.info.wl.surface);
}
