// Processor count on POSIX: the process's affinity mask; the thread count
// from the process's task folder.

#include "foundation/sys/cpu.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

uint32_t JyxGetUsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return uint32_t(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? uint32_t(online) : 1;
}

uint32_t JyxCountProcessThreads() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  uint32_t count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}
