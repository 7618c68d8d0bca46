#pragma once
// Whole-count reads, writes and 64-bit positions on device and desktop
// files, shared by the two copies. Every read and write asks for an exact
// count: a shorter transfer is a failure.

#include <cstdint>

#include "sync/desktop_files.h"
#include "sync/device_session.h"

// Moves the device file's position to offset from its beginning.
bool DeviceSeek(IDeviceSession& session, DeviceHandle file, uint64_t offset);
// The device file's 64-bit size; false when the call fails.
bool DeviceGetSize(IDeviceSession& session, DeviceHandle file, uint64_t* size);
bool DeviceReadExact(IDeviceSession& session, DeviceHandle file, void* buffer, uint32_t count);
bool DeviceWriteExact(IDeviceSession& session, DeviceHandle file, const void* data, uint32_t count);
bool DesktopReadExact(IDesktopFile& file, void* buffer, uint32_t count);
bool DesktopWriteExact(IDesktopFile& file, const void* data, uint32_t count);

// What the device's CeGetLastError gave when the last of the four device
// helpers above failed in its call on this thread; 0 after a success, or a
// call that succeeded with a short transfer.
uint32_t LastDeviceIoError();

// Whole percent of done out of total, rounded down; 100 for total 0.
int CopyPercent(uint64_t done, uint64_t total);
