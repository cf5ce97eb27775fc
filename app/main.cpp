// The cube demonstration: a perspective wireframe cube, turned every ten seconds until a key.
#include "app/animation.h"
#include "platform/console/runtime.h"

int main() {
  StartRuntime();
  RunAnimation();
  Halt(0);
}
