/*
 * Reads typed values from the device's registry through a session, checking the type and size the
 * device reports before a value reaches the caller. ReadDeviceFacts and ReadDeviceInstallDir each
 * make one CDeviceRegKey, open a key on it and then query; a query without an open key fails and
 * makes no call to the device. A failed read leaves a fact as it was, while the install folder
 * falls back to its default.
 */
#include "sync/device_registry.h"

#include <cstring>

#include "sync/device_link.h"
#include "sync/device_paths.h"

CDeviceRegKey::~CDeviceRegKey() {
  if (m_open) m_session.CeRegCloseKey(m_key);
}

// One object can visit several keys in turn: the key held before is closed first, and after a
// failed open the queries refuse instead of reading the old key.
bool CDeviceRegKey::Open(const char16_t* path) {
  if (m_open) m_session.CeRegCloseKey(m_key);
  m_open = m_session.CeRegOpenKeyEx(kDeviceHkeyLocalMachine, path, &m_key) == 0;
  return m_open;
}

bool CDeviceRegKey::QueryString(const char16_t* name, CString& out) {
  out.Empty();
  if (!m_open) return false;
  // The first guess holds every path the device programs write; a longer
  // value grows the buffer to the size the device reports.
  uint32_t room = 520;
  for (int attempt = 0; attempt < 4; ++attempt) {
    CString text;
    char16_t* buffer = text.GetBuffer(int(room / 2));
    if (!buffer) return false;
    uint32_t type = 0;
    uint32_t size = room;
    const long result = m_session.CeRegQueryValueEx(m_key, name, &type, reinterpret_cast<uint8_t*>(buffer), &size);
    // Only a size above the room just offered earns a retry, so the buffer grows each time. An odd
    // size is rounded up to whole characters: 1001 bytes give a room of 1002, or 501 characters.
    if (result == long(kDeviceErrMoreData) && size > room && size <= kMaxDeviceStringBytes) {
      text.ReleaseBuffer(0);
      room = size + (size & 1);
      continue;
    }
    // A size above the room fails even when the call succeeded, because the scan below relies on
    // size to stay inside the buffer.
    if (result != 0 || (type != kDeviceRegSz && type != kDeviceRegExpandSz) || size > room) {
      text.ReleaseBuffer(0);
      return false;
    }
    int length = 0;
    while (length < int(size / 2) && buffer[length] != 0) ++length;
    text.ReleaseBuffer(length);
    out = text;
    return true;
  }
  return false;
}

bool CDeviceRegKey::QueryBinary(const char16_t* name, uint8_t* out, uint32_t size) {
  if (!m_open || size > 16) return false;
  // The value lands here first, so out changes only once type and size both match.
  uint8_t bytes[16];
  uint32_t type = 0;
  uint32_t got = size;
  if (m_session.CeRegQueryValueEx(m_key, name, &type, bytes, &got) != 0) return false;
  if (type != kDeviceRegBinary || got != size) return false;
  std::memcpy(out, bytes, size);
  return true;
}

bool CDeviceRegKey::QueryDword(const char16_t* name, uint32_t& out) {
  if (!m_open) return false;
  uint8_t bytes[4];
  uint32_t type = 0;
  uint32_t got = sizeof(bytes);
  if (m_session.CeRegQueryValueEx(m_key, name, &type, bytes, &got) != 0) return false;
  if (type != kDeviceRegDword || got != sizeof(bytes)) return false;
  // Lowest byte first, whatever the desktop's own order: 01 02 00 00 gives 0x0201, which is 513.
  out = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  return true;
}

bool CDeviceRegKey::DeleteValue(const char16_t* name) {
  return m_open && m_session.CeRegDeleteValue(m_key, name) == 0;
}

namespace {

// A string value into field only when it reads.
void ReadStringInto(CDeviceRegKey& key, const char16_t* name, CString& field) {
  CString value;
  if (key.QueryString(name, value)) field = value;
}

}  // namespace

void ReadDeviceFacts(IDeviceSession& session, CDeviceInfo& out) {
  CDeviceRegKey key(session);
  if (!key.Open(kDeviceProductKey)) {
    out.Installed = 0;
    return;
  }
  out.Installed = 1;
  ReadStringInto(key, u"InstallDir", out.InstallDir);
  ReadStringInto(key, u"Version", out.Version);
  key.QueryBinary(u"LastBackupDate", out.LastBackupDate, sizeof(out.LastBackupDate));
  // Opening another key closes the product's key, so its values have to be read before this.
  if (key.Open(kDeviceFullSettingsKey)) ReadStringInto(key, u"Folder", out.Folder);
  if (key.Open(kDeviceScheduleKey)) {
    uint32_t enabled = 0;
    if (key.QueryDword(u"Enabled", enabled)) out.ScheduleEnabled = enabled != 0 ? 1 : 0;
    ReadStringInto(key, u"Directory", out.Directory);
  }
  if (key.Open(kDeviceSyncKey)) ReadStringInto(key, u"SyncFolder", out.SyncFolder);
}

CString ReadDeviceInstallDir(IDeviceSession& session) {
  CDeviceRegKey key(session);
  CString folder;
  // An empty value names no folder either.
  if (!key.Open(kDeviceProductKey) || !key.QueryString(u"InstallDir", folder) || folder.IsEmpty()) {
    return CString(kDefaultDeviceInstallDir);
  }
  return folder;
}
