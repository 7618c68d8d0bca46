// Compiles our Remote API header on its own and checks the layouts that
// callers and the device's records rely on.

#include "platform/rapi/rapi.h"

#include <cstddef>

static_assert(sizeof(CE_FIND_DATA) == 560, "CE_FIND_DATA is 560 bytes on every build");
static_assert(offsetof(CE_FIND_DATA, ftCreationTime) == 4);
static_assert(offsetof(CE_FIND_DATA, nFileSizeHigh) == 28);
static_assert(offsetof(CE_FIND_DATA, dwOID) == 36);
static_assert(offsetof(CE_FIND_DATA, cFileName) == 40);
static_assert(offsetof(RAPI_DEVICEINFO, dwOsVersionMajor) == sizeof(GUID));
static_assert(RAPI_DEVICE_CONNECTED == 1);
