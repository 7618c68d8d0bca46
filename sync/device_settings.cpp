/*
 * Reads, checks and stores the choice between copying a device's backups automatically and
 * ignoring the device. ReadDeviceSettings takes a snapshot of the current device under the
 * settings lock, and StoreDeviceSettings later uses that snapshot to find the right record, since
 * the current device may have changed in between. CheckAutoCopySettings tests the two folders but
 * stores nothing, and the remaining functions build a default local folder from the device's name.
 */
#include "sync/device_settings.h"

#include "foundation/file_name.h"
#include "foundation/path.h"
#include "resources/sync/strings.h"
#include "sync/device_folders.h"

namespace {

bool IsDriveLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Sets the choice into record and saves it; a record that could not be
// saved gets its settings back, so that it says what is stored.
SKnownDeviceWrite ApplyChoice(CKnownDevice& record, bool autoCopy, const CString& remoteFolder,
                              const CString& localFolder) {
  const CString oldLocal = record.LocalFolder;
  const CString oldRemote = record.RemoteFolder;
  const int oldMode = record.Mode;
  if (autoCopy) {
    record.LocalFolder = localFolder;
    record.RemoteFolder = remoteFolder;
    record.Mode = DEVICE_MODE_AUTOMATIC;
  } else {
    // The folders stay in the record, so ignoring a device does not lose the ones chosen earlier.
    record.Mode = DEVICE_MODE_IGNORED;
  }
  const SKnownDeviceWrite saved = record.Save();
  if (!saved.ok) {
    record.LocalFolder = oldLocal;
    record.RemoteFolder = oldRemote;
    record.Mode = oldMode;
  }
  return saved;
}

}  // namespace

SDeviceSettings ReadDeviceSettings(ISyncSettingsHost& host) {
  SDeviceSettings settings;
  // Held until the return, so the pointer and the fields copied through it are used under one
  // lock.
  CJyxLockGuard guard(host.GetSettingsLock());
  const CKnownDevice* current = host.GetCurrentKnownDevice();
  if (!current) return settings;
  settings.hasDevice = true;
  settings.device = static_cast<const CDeviceInfo&>(*current);
  settings.ignored = current->Mode == DEVICE_MODE_IGNORED;
  settings.remoteFolder = current->GetRemoteFolder();
  settings.localFolder = current->GetLocalFolder();
  return settings;
}

SKnownDeviceWrite StoreDeviceSettings(ISyncSettingsHost& host, const SDeviceSettings& opened, bool autoCopy,
                                      const CString& remoteFolder, const CString& localFolder) {
  bool storedInCurrent = false;
  SKnownDeviceWrite saved;
  if (opened.hasDevice) {
    CJyxLockGuard guard(host.GetSettingsLock());
    CKnownDevice* current = host.GetCurrentKnownDevice();
    // Compared by identifier, because another device may have become current since opened was
    // read; its record must not receive this choice.
    if (current && IsEqualGuid(current->DeviceId, opened.device.DeviceId)) {
      saved = ApplyChoice(*current, autoCopy, remoteFolder, localFolder);
      storedInCurrent = true;
    } else {
      // The opened device is no longer current, so its choice is saved through a temporary record
      // built from the snapshot.
      CKnownDevice record(opened.device, host.GetKnownDeviceStore());
      saved = ApplyChoice(record, autoCopy, remoteFolder, localFolder);
    }
  }
  // A failed save posts no message. The guard's block has ended by now, so the messages below are
  // posted after it released the lock.
  if (!saved.ok) return saved;
  if (storedInCurrent && host.GetSyncState() == kSyncStateSynchronizing) {
    host.PostSyncMessage(kSyncMessageConfigured);
  }
  host.PostSyncMessage(kSyncMessageSettingsChanged);
  return saved;
}

CString MakeSafeFolderName(const CString& deviceName, const CString& fallback) {
  CString name;
  for (int i = 0; i < deviceName.GetLength(); ++i) {
    name += IsRefusedInFolderName(deviceName[i]) ? u'_' : deviceName[i];
  }
  // Trailing dots and spaces go before the two tests below, which must see the final name: "Phone.
  // ." becomes "Phone", and a name trimmed to nothing gives fallback, returned as it is.
  int length = name.GetLength();
  while (length > 0 && (name[length - 1] == u'.' || name[length - 1] == u' ')) --length;
  name = name.Left(length);
  if (name.IsEmpty()) return fallback;
  if (IsReservedDeviceName(name.GetString(), name.GetLength())) name = u"_" + name;
  return name;
}

CString MakeDefaultLocalFolder(const CString& documents, const CString& backupsFolder,
                               const CString& deviceName, const CString& fallback) {
  return AddBackslash(AddBackslash(documents) + backupsFolder) + MakeSafeFolderName(deviceName, fallback);
}

bool IsFullDesktopPath(const CString& path) {
  // The backslash is required: "C:\" passes, but "C:data" fails because it depends on the drive's
  // current folder.
  if (path.GetLength() >= 3 && IsDriveLetter(path[0]) && path[1] == u':' && path[2] == u'\\') return true;
  // A network path needs a third character that is not a backslash, so "\\s" passes and "\\" alone
  // does not.
  return path.GetLength() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
}

bool CheckAutoCopySettings(const CString& remoteFolder, const CString& localFolder, ISettingsChecks& checks) {
  if (remoteFolder.IsEmpty()) {
    checks.Tell(IDS_SPECIFY_REMOTE_FOLDER, false);
    return false;
  }
  const EDeviceAnswer remote = checks.CheckRemoteDirectory(remoteFolder);
  if (remote != EDeviceAnswer::Done) {
    checks.Tell(remote == EDeviceAnswer::NoAnswer ? IDS_DEVICE_NO_ANSWER : IDS_REMOTE_FOLDER_MISSING, true);
    return false;
  }
  if (!IsFullDesktopPath(localFolder)) {
    checks.Tell(IDS_LOCAL_FOLDER_NOT_ABSOLUTE, true);
    return false;
  }
  // Creating the folder comes last, so nothing is made on the desktop when an earlier check fails.
  // Declining the question returns false with no further message.
  bool isFolder = false;
  if (!checks.LocalExists(localFolder, &isFolder)) {
    if (!checks.Ask(IDS_CREATE_LOCAL_FOLDER)) return false;
    if (!checks.CreateLocalFolder(localFolder)) {
      checks.Tell(IDS_CANNOT_CREATE_FOLDER, true);
      return false;
    }
    return true;
  }
  if (!isFolder) {
    checks.Tell(IDS_NOT_A_DIRECTORY, true);
    return false;
  }
  return true;
}
