#pragma once
// What the COM server and RAPI.dll share: the device host's address from the
// environment, and the device's numbers in the Win32 types of rapi.h.

#include "platform/rapi/rapi.h"
#include "platform/rapi/sim/sim_types.h"
#include "platform/rapi/wire/wire_protocol.h"

// The address in QOR_RAPI_CONTROL, read now (GetEnvironmentVariableW sees a
// change a test makes at run time). False when it is unset or malformed:
// then no device is ever connected.
bool ReadRapiAddress(SWireAddress* address);

// Registry keys: the predefined roots keep their low 32 bits (0x80000002),
// opened keys are the device's handle values.
inline uint32_t DeviceKey(HKEY key) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}
inline HKEY HostKey(uint32_t key) {
  return reinterpret_cast<HKEY>(static_cast<uintptr_t>(key));
}

// File, find and process handles; INVALID_HANDLE_VALUE is the device's
// kSimInvalidValue.
inline uint32_t DeviceHandle(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kSimInvalidValue
                                        : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}
inline HANDLE HostHandle(uint32_t handle) {
  return handle == kSimInvalidValue ? INVALID_HANDLE_VALUE
                                    : reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
}

inline uint64_t DeviceTime(const FILETIME& time) {
  return uint64_t{time.dwLowDateTime} | uint64_t{time.dwHighDateTime} << 32;
}
inline FILETIME HostTime(uint64_t time) {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(time);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

inline GUID HostGuid(const SJyxGuid& id) {
  GUID guid;
  guid.Data1 = id.Data1;
  guid.Data2 = id.Data2;
  guid.Data3 = id.Data3;
  for (int i = 0; i < 8; ++i) guid.Data4[i] = id.Data4[i];
  return guid;
}
