#pragma once
// Which message start-up shows when the phone-connectivity library does
// not start.

#include <cstdint>

// The string id of the message for a failed start of the library (result
// not 0, kConnResult* of platform/connapi/connapi_values.h): "not found"
// also for a library the loader could not load, the generic
// "initialization failed" for any result without a message of its own, so
// that the user never sees an empty box.
uint32_t GetConnApiStartupMessageId(uint32_t result);
