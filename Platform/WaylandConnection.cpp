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
