// Loaded into cube with LD_PRELOAD: zlib cannot be loaded, as on a system without it. The first
// attempt leaves the file MISSING_ZLIB_MARK names, so that the test knows the program tried.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" void *dlopen(const char *Name, int Flags) {
  static const auto Next =
      reinterpret_cast<void *(*)(const char *, int)>(dlsym(RTLD_NEXT, "dlopen"));
  if (!Name || !std::strstr(Name, "libz.so"))
    return Next(Name, Flags);
  if (const char *Mark = getenv("MISSING_ZLIB_MARK"))
    close(open(Mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  return nullptr;
}
