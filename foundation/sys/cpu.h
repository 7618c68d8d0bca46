#pragma once
// What the machine offers this process for work spread over threads.

#include <cstdint>

// The number of processors this process may run on (its affinity, not the
// machine's total); at least 1.
uint32_t JyxGetUsableProcessorCount();
