/*
 * Checks, lists, creates and renames folders on the device, and builds and splits the backslash
 * paths used for that. Work for the device goes as a lambda to the link's RunWithinLimit, which
 * may stop waiting while the lambda is still running. The lambdas therefore capture copies of
 * their inputs and write into shared records, which the caller reads only after an answer that
 * says the work has ended. For listing, creating and renaming, an outcome record is then turned
 * into an SDeviceRefusal, from which DescribeDeviceRefusal makes the user's text.
 */
#include "sync/device_folders.h"

#include <memory>

#include "foundation/file_name.h"
#include "foundation/path.h"
#include "foundation/sys/localized_string.h"
#include "resources/sync/strings.h"
#include "sync/sync_reasons.h"

namespace {

// context must point to an IDeviceSession, as the cast back from void* checks nothing. Files count
// as well as folders, so MakeNewFolderName also passes over a name that a file has taken.
bool DevicePathExists(const CString& path, void* context) {
  return static_cast<IDeviceSession*>(context)->CeGetFileAttributes(path) != kDeviceInvalidValue;
}

// What a call's work found out, shared with the call's thread: whether it
// ran at all (it runs only with a session) and the device's error when the
// device refused.
struct SWorkOutcome {
  bool ran = false;
  uint32_t error = 0;
};

// answer's refusal into refusal (when given): read only once the call has
// ended, as every answer but NoAnswer says.
void TellRefusal(EDeviceAnswer answer, const SWorkOutcome& outcome, SDeviceRefusal* refusal) {
  // After NoAnswer the work may still be writing outcome, so it must not be read; Done has no
  // refusal to tell.
  if (!refusal || answer != EDeviceAnswer::Failed) return;
  refusal->noSession = !outcome.ran;
  refusal->error = outcome.ran ? outcome.error : 0;
}

}  // namespace

EDeviceAnswer CheckRemoteDirectory(CDeviceLink& link, const CString& path) {
  return link.RunWithinLimit([path](IDeviceSession& session) {
    const uint32_t attributes = session.CeGetFileAttributes(path);
    // The failure value is ruled out first because its bits are no attributes and could pass for
    // the directory flag.
    return attributes != kDeviceInvalidValue && (attributes & kDeviceAttrDirectory) != 0;
  });
}

// NoAnswer and a missing session give false too, so false does not prove that the folder is
// missing.
bool IsRemoteDirectory(CDeviceLink& link, const CString& path) {
  return CheckRemoteDirectory(link, path) == EDeviceAnswer::Done;
}

EDeviceAnswer ListDeviceFolders(CDeviceLink& link, const CString& folder, std::vector<CString>& names,
                                SDeviceRefusal* refusal) {
  names.clear();
  // Filled on the call's thread; read here only once it has ended.
  auto found = std::make_shared<std::vector<CString>>();
  auto outcome = std::make_shared<SWorkOutcome>();
  const CString pattern = JoinDevicePath(folder, u"*");
  const EDeviceAnswer answer = link.RunWithinLimit([found, outcome, pattern](IDeviceSession& session) {
    outcome->ran = true;
    SFileFindData entry;
    const DeviceHandle find = session.CeFindFirstFile(pattern, &entry);
    // The device's error is not read here: a find that cannot start gives Done with no names, just
    // like an empty folder.
    if (find == kDeviceInvalidHandle) return true;
    do {
      if ((entry.attributes & kDeviceAttrDirectory) != 0 && IsValidDeviceFolderName(entry.name)) {
        found->push_back(entry.name);
      }
      // The record is blanked so that nothing of the previous entry can remain in a field the next
      // find leaves alone.
      entry = SFileFindData();
    } while (session.CeFindNextFile(find, &entry));
    session.CeFindClose(find);
    return true;
  });
  if (answer == EDeviceAnswer::Done) names = std::move(*found);
  TellRefusal(answer, *outcome, refusal);
  return answer;
}

bool IsRefusedInFolderName(char16_t c) {
  // Tab (0x09) and NUL are refused here, while a space (0x20) passes.
  if (c < 0x20) return true;
  switch (c) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
      return true;
    default:
      return false;
  }
}

bool IsValidDeviceFolderName(const CString& name) {
  // An empty name has to be turned away here, since the loop below would run no times and accept
  // it.
  if (!IsSafePathComponent(name)) return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    if (IsRefusedInFolderName(name[i])) return false;
  }
  return true;
}

CString JoinDevicePath(const CString& folder, const CString& name) {
  return AddBackslash(folder) + name;
}

bool SplitDevicePath(const CString& path, std::vector<CString>& parts) {
  parts.clear();
  if (path.IsEmpty() || path[0] != u'\\') return false;
  const int length = path.GetLength();
  // The root ends here because the loop would add one empty component for it.
  if (length == 1) return true;
  int start = 1;
  // For "\a\b", start 1 and end 2 give "a", then start 3 and end 4 give "b" and the end of the
  // path. For "\a\", the second round has start and end both 3, which adds the empty last
  // component.
  for (;;) {
    int end = start;
    while (end < length && path[end] != u'\\') ++end;
    parts.push_back(path.Mid(start, end - start));
    if (end == length) return true;
    start = end + 1;
  }
}

CString MakeNewFolderName(const CString& parent, bool (*exists)(const CString& path, void* context),
                          void* context) {
  CString name = kNewDeviceFolderName;
  // With "New Folder" and "New Folder (2)" taken, i = 2 and i = 3 make the next two candidates and
  // "(3)" is returned. The name with the last number is still asked about, but the bound then ends
  // the loop whatever the answer.
  for (int i = 2; exists(JoinDevicePath(parent, name), context) && i <= kNewDeviceFolderLastNumber; ++i) {
    name.Format(u"%s (%i)", kNewDeviceFolderName, i);
  }
  return name;
}

EDeviceAnswer CreateNewDeviceFolder(CDeviceLink& link, const CString& parent, CString& name,
                                    SDeviceRefusal* refusal) {
  name.Empty();
  auto made = std::make_shared<CString>();
  auto outcome = std::make_shared<SWorkOutcome>();
  const EDeviceAnswer answer = link.RunWithinLimit([made, outcome, parent](IDeviceSession& session) {
    outcome->ran = true;
    const CString candidate = MakeNewFolderName(parent, DevicePathExists, &session);
    if (!session.CeCreateDirectory(JoinDevicePath(parent, candidate))) {
      // The error is fetched directly after the refused call, before another call on the session
      // can replace it.
      outcome->error = session.CeGetLastError();
      return false;
    }
    *made = candidate;
    return true;
  });
  if (answer == EDeviceAnswer::Done) name = *made;
  TellRefusal(answer, *outcome, refusal);
  return answer;
}

EDeviceAnswer RenameDeviceFolder(CDeviceLink& link, const CString& parent, const CString& oldName,
                                 const CString& newName, SDeviceRefusal* refusal) {
  // These tests need no device, so they come before any session is asked for. Changing only the
  // case, "Backup" to "BACKUP", ends here as well.
  if (!IsValidDeviceFolderName(newName) || newName.CompareNoCase(oldName) == 0) return EDeviceAnswer::Failed;
  const CString from = JoinDevicePath(parent, oldName);
  const CString to = JoinDevicePath(parent, newName);
  auto outcome = std::make_shared<SWorkOutcome>();
  const EDeviceAnswer answer = link.RunWithinLimit([outcome, from, to](IDeviceSession& session) {
    outcome->ran = true;
    if (session.CeMoveFile(from, to)) return true;
    outcome->error = session.CeGetLastError();
    return false;
  });
  TellRefusal(answer, *outcome, refusal);
  return answer;
}

CString DescribeDeviceRefusal(CDeviceLink& link, const SDeviceRefusal& refusal) {
  // This case goes first because error is 0 without a session and would give an empty text.
  if (refusal.noSession) return LoadLocalizedString(IDS_DEVICE_NOT_REACHED);
  return DescribeDeviceError(refusal.error, link.DeviceErrorWords(refusal.error));
}
