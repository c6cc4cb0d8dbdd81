#include "WaylandConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <wayland-client.h>

#include "DisplayLoss.h"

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

void ForgetWaylandConnection() { NoteDisplaySocket(DisplaySocket::Wayland, -1); }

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
