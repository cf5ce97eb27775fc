// Whether the Wayland compositor the environment names can host an interactive window.
#pragma once

// True when WAYLAND_DISPLAY names a compositor that answers and offers a seat (the keyboard
// and pointer of a user) among its globals. Without a seat (a headless compositor, a kiosk
// output) a window could take no keys, and SDL itself fails on such a compositor.
bool WaylandSeatOffered();
