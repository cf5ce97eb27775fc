/*
 * Connects to the compositor, listens to its registry for one round trip, notes whether a seat was
 * announced, and disconnects.
 */
#include "platform/window/wayland_seat.h"

#include <cstring>
#include <wayland-client.h>

namespace {

void OnGlobal(void *Seat, wl_registry *, uint32_t, const char *Interface, uint32_t) {
  if (strcmp(Interface, wl_seat_interface.name) == 0)
    *static_cast<bool *>(Seat) = true;
}

// Does nothing, but libwayland aborts on an event whose listener entry is null.
void OnGlobalRemove(void *, wl_registry *, uint32_t) {}

constexpr wl_registry_listener Listener = {OnGlobal, OnGlobalRemove};

} // namespace

bool WaylandSeatOffered() {
  wl_display *Compositor = wl_display_connect(nullptr);
  if (!Compositor)
    return false;
  bool Seat = false;
  wl_registry *Registry = wl_display_get_registry(Compositor);
  // The globals arrive before the round trip's reply, so Seat is settled once it returns.
  const bool Answered = Registry && wl_registry_add_listener(Registry, &Listener, &Seat) == 0 &&
                        wl_display_roundtrip(Compositor) >= 0;
  if (Registry)
    wl_registry_destroy(Registry);
  wl_display_disconnect(Compositor);
  return Answered && Seat;
}
