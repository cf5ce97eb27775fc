/* The terminal's reference beside printf: the least a C program does to write the bytes that
 * start the picture. */
#include <stdio.h>

int main(void) {
  fputs("\033[92m", stdout);
  return fflush(stdout) != 0;
}
