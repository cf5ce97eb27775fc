// The processor time a process has used, user and system, from /proc.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

// In milliseconds; -1 when the process is gone.
inline long ProcessorMs(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (Pid <= 0 || !std::getline(Stat, Line))
    return -1;
  // From the third field on, after the command's name in parentheses; utime and stime are the
  // 14th and 15th fields, in clock ticks.
  std::istringstream Fields(Line.substr(Line.rfind(')') + 2));
  std::string Skipped;
  for (int Field = 3; Field < 14; ++Field)
    Fields >> Skipped;
  long long User = 0, System = 0;
  Fields >> User >> System;
  return static_cast<long>((User + System) * 1000 / sysconf(_SC_CLK_TCK));
}
