#pragma once
// What the machine offers this process for work spread over threads, and
// how many threads the process runs.

#include <cstdint>

// The number of processors this process may run on (its affinity, not the
// machine's total); at least 1.
uint32_t JyxGetUsableProcessorCount();

// The threads of this process that have not ended, as the system counts
// them now; 0 when it does not tell.
uint32_t JyxCountProcessThreads();
