// The cube demonstration: a perspective wireframe cube, turned every ten seconds until a key.
#include "app/animation.h"
#include "app/displays.h"
#include "platform/console/runtime.h"

int main() {
  StartRuntime();
  SetDetectionOrder(SystemDisplays());
  RunAnimation();
  Halt(0);
}
