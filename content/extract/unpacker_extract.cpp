// Extraction by walking volume records: the record steps, the mapping of
// device paths to checked target paths, and the writing of targets.

#include "archive/file_stream.h"
#include "content/extract/temp_names.h"
#include "content/extract/unpacker.h"
#include "content/safe_path.h"
#include "content/target_file.h"
#include "content/volume_records.h"
#include "foundation/file_name.h"
#include "foundation/path.h"
#include "foundation/sys/file.h"

namespace {

// The event is looked at when a copy crosses a multiple of this.
constexpr uint32_t kCancelCopyInterval = 0x40000;

}  // namespace

bool CreateDirectoryPath(const char16_t* path) { return JyxCreateFolderPath(path); }

CUnpacker::CUnpacker(CJyxEvent* cancelEvent) : m_pCancel(cancelEvent) {}

CUnpacker::~CUnpacker() { delete m_pCancel; }

bool CUnpacker::OnProgress(uint32_t, uint32_t doneBefore, uint32_t doneAfter, bool*) {
  if (doneBefore / kCancelCopyInterval == doneAfter / kCancelCopyInterval) return true;
  if (!IsCancelled()) return true;
  m_bCopyCancelled = true;
  return false;
}

CUnpacker::EMapping CUnpacker::MapTarget(const CExtractOrders& orders, const CString& devicePath, CString& target) {
  target.Empty();
  for (int i = 0; i < orders.count; ++i) {
    const SExtractFileInfo& order = orders[i];
    CString rest;
    if (!DevicePathInSource(devicePath, order.source, &rest)) continue;
    if (rest.IsEmpty()) {
      target = order.target;
      return target.IsEmpty() ? EMapping::Refused : EMapping::Target;
    }
    return JoinSafeTargetPath(order.target, rest, target) ? EMapping::Target : EMapping::Refused;
  }
  return EMapping::None;
}

void CUnpacker::BeginRun() {
  m_tempNames.Reset();
  m_report.Reset();
  m_entriesMet.End();
}

bool CUnpacker::ExtractVolumeStream(CJyxStream* stream, const CExtractOrders& orders, bool* streamFailed,
                                    bool* writeFailed) {
  BeginRun();
  return WalkVolumeStream(stream, orders, streamFailed, writeFailed);
}

bool CUnpacker::WalkVolumeStream(CJyxStream* stream, const CExtractOrders& orders, bool* streamFailed,
                                 bool* writeFailed) {
  m_freshFolder.Empty();
  m_knownFolder.Empty();
  SStepResult r;
  r.streamFailed = !stream || IsCancelled();
  bool ended = false;
  while (!r.streamFailed && !ended) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || IsCancelled()) {
      r.streamFailed = true;
      break;
    }
    switch (tag) {
      case VREC_END: ended = true; break;
      case VREC_DB_VOLUME: r.streamFailed = !SkipDbVolume(stream); break;
      case VREC_DATABASE: r.streamFailed = !SkipDatabase(stream); break;
      case VREC_REG_KEY: r.streamFailed = !SkipRegKey(stream); break;
      case VREC_BLOB: r.streamFailed = !SkipBlob(stream); break;
      case VREC_VOLUME_FILE: VolumeFileStep(stream, orders, r); break;
      case VREC_DIRECTORY: DirectoryStep(stream, orders, r); break;
      case VREC_SINGLE_FILE: SingleFileStep(stream, orders, r); break;
      default: r.streamFailed = true; break;
    }
  }
  // A cancel is no damage: the user is told nothing for it.
  if (r.streamFailed && !IsCancelled()) m_report.NoteStreamUnreadable();
  if (streamFailed) *streamFailed = r.streamFailed;
  if (writeFailed) *writeFailed = r.writeFailed;
  return !r.streamFailed && !r.writeFailed;
}

void CUnpacker::DirectoryStep(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r) {
  CString folder;
  uint32_t opaque = 0;
  if (IsCancelled() || !stream->ReadCountedString(folder) || !stream->ReadDWORD(&opaque)) {
    r.streamFailed = true;
    return;
  }
  while (!r.streamFailed) {
    uint32_t tag = 0;
    if (!stream->ReadDWORD(&tag) || IsCancelled()) {
      r.streamFailed = true;
      return;
    }
    if (tag == VREC_DIRECTORY_END) return;
    if (tag == VREC_DIRECTORY_NOTE) {
      CString note;
      r.streamFailed = !stream->ReadCountedString(note);
    } else if (tag == VREC_FILE) {
      FileEntryStep(stream, folder, orders, r);
    } else {
      r.streamFailed = true;
    }
  }
}

void CUnpacker::SingleFileStep(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r) {
  CString folder;
  uint32_t marker = 0;
  if (IsCancelled() || !stream->ReadCountedString(folder) || !stream->ReadDWORD(&marker) || marker != VREC_FILE) {
    r.streamFailed = true;
    return;
  }
  FileEntryStep(stream, folder, orders, r);
}

void CUnpacker::MergeStep(SStepResult& r, SStepResult& step, CString& devicePath, const CString* expected) {
  // A wanted entry whose record could not be read to its end is not
  // extracted: it is named (by the index's path when its own was not read),
  // not left to the stream's damage alone. A cancel is no damage.
  if (expected && devicePath.IsEmpty()) devicePath = *expected;
  if (step.streamFailed && step.wanted && !step.missing && !step.writeFailed && !IsCancelled() &&
      !devicePath.IsEmpty())
    step.notRead = true;
  m_entriesMet.Meet(devicePath);
  if (step.notRead)
    m_report.Note(CExtractReport::EKind::NotRead, devicePath);
  else if (step.missing)
    m_report.Note(CExtractReport::EKind::NotInBackup, devicePath);
  else if (step.writeFailed)
    m_report.Note(CExtractReport::EKind::NotWritten, devicePath);
  r.streamFailed = r.streamFailed || step.streamFailed;
  r.writeFailed = r.writeFailed || step.writeFailed || step.missing || step.notRead;
}

void CUnpacker::FileEntryStep(CJyxStream* stream, const CString& folder, const CExtractOrders& orders,
                              SStepResult& r, const CString* expected) {
  SStepResult step;
  step.wanted = expected != nullptr;
  CString devicePath;
  FileEntryRecord(stream, folder, orders, step, devicePath, expected);
  MergeStep(r, step, devicePath, expected);
}

namespace {

// Whether the record read at an index entry's position (devicePath) is that
// entry (expected; null: not read at a position). A record of another path
// would put the wrong data under the entry's folder or leave the entry out
// unnoticed: then devicePath becomes the entry's path and *notRead is set.
bool IsTheIndexedEntry(CString& devicePath, const CString* expected, bool* notRead) {
  if (!expected || devicePath.CompareNoCase(*expected) == 0) return true;
  devicePath = *expected;
  *notRead = true;
  return false;
}

}  // namespace

void CUnpacker::FileEntryRecord(CJyxStream* stream, const CString& folder, const CExtractOrders& orders,
                                SStepResult& r, CString& devicePath, const CString* expected) {
  uint8_t find[kFindDataSize];
  CString name;
  bool present = false;
  if (IsCancelled() || !ReadBytes(stream, find, kFindDataSize) || !stream->ReadCountedString(name) ||
      !stream->ReadBool(&present)) {
    r.streamFailed = true;
    return;
  }
  devicePath = AddBackslash(folder) + name;
  if (!IsTheIndexedEntry(devicePath, expected, &r.notRead)) return;
  CString target;
  EMapping mapping = MapTarget(orders, devicePath, target);
  r.wanted = mapping != EMapping::None;
  // The device could not read the entry when the backup was made: no data
  // follows, and a wanted one is missing, not extracted.
  if (!present) {
    r.missing = mapping != EMapping::None;
    return;
  }
  const bool directory = (find[kFindDataAttributesOffset] & kFindAttrDirectory) != 0;
  // A name holding a separator would be split differently from the index's
  // view of the same entry; it is refused like any other bad component.
  if (mapping == EMapping::Target && !IsSafePathComponent(name)) mapping = EMapping::Refused;
  if (directory) {
    if (mapping == EMapping::Refused) r.writeFailed = true;
    if (mapping == EMapping::Target) WriteDirectory(target, r);
    return;
  }
  uint32_t n = 0;
  if (!stream->ReadDWORD(&n) || !FitsInStream(stream, n)) {
    r.streamFailed = true;
    return;
  }
  if (mapping != EMapping::Target) {
    if (mapping == EMapping::Refused) r.writeFailed = true;
    if (!stream->Skip(n, this)) r.streamFailed = true;
    return;
  }
  CString targetFolder;
  CString targetName;
  CString tempStorage;
  SplitPath(target, targetFolder, targetName);
  const char16_t* tempName = TakeTempName(targetFolder, targetName, kFileTempName, tempStorage);
  if (!tempName) {
    r.writeFailed = true;
    if (!stream->Skip(n, this)) r.streamFailed = true;
    return;
  }
  // A folder's files come one after another: the folder is looked at for
  // the first of them only, and an existing one needs no walk over every
  // part of its path. Should it have gone since, the temporary file cannot
  // be made: the folder is then looked at (and made) again.
  const bool known = !m_knownFolder.IsEmpty() && targetFolder == m_knownFolder;
  auto write = [&](bool retryIfClosed) {
    CTargetFile file(target, tempName, !m_freshFolder.IsEmpty() && targetFolder == m_freshFolder);
    if (!file.IsOpen() && retryIfClosed) return false;
    if (WriteStreamToFile(stream, n, file, r) && !file.Commit()) r.writeFailed = true;
    return true;
  };
  if (known && write(true)) return;
  m_knownFolder.Empty();
  if (JyxIsFolder(targetFolder) || MakeFreshFolder(targetFolder)) m_knownFolder = targetFolder;
  write(false);
}

void CUnpacker::WriteDirectory(const CString& target, SStepResult& r) {
  CString folder;
  CString name;
  SplitPath(target, folder, name);
  // A folder named like a temporary file would stop every file of its
  // parent folder from being written.
  if (!m_tempNames.NoteTarget(folder, name)) {
    r.writeFailed = true;
    return;
  }
  if (JyxIsFolder(target)) return;
  if (!MakeFreshFolder(target)) r.writeFailed = true;
}

const char16_t* CUnpacker::TakeTempName(const CString& folder, const CString& name, const char16_t* base,
                                        CString& storage) {
  return m_tempNames.NoteTarget(folder, name) ? m_tempNames.TempNameIn(folder, base, storage) : nullptr;
}

bool CUnpacker::MakeFreshFolder(const CString& folder) {
  CreateDirectoryPath(folder);
  if (!JyxIsFolder(folder)) return false;
  m_freshFolder = folder;
  return true;
}

bool CUnpacker::WriteStreamToFile(CJyxStream* source, uint32_t n, CTargetFile& file, SStepResult& r) {
  const uint32_t start = source->GetPosition();
  if (!file.IsOpen()) {
    r.writeFailed = true;
    if (!source->Skip(n, this)) r.streamFailed = true;
    return false;
  }
  m_bCopyCancelled = false;
  uint32_t done = 0;
  bool readFailed = false;
  if (!CopyStreamData(source, this, file.GetStream(), n, &done, &readFailed)) {
    file.Discard();
    if (readFailed || m_bCopyCancelled) {
      r.streamFailed = true;
      return false;
    }
    // The target failed: pass the rest of its data and go on.
    r.writeFailed = true;
    const uint32_t consumed = source->GetPosition() - start;
    if (consumed > n || !source->Skip(n - consumed, this)) r.streamFailed = true;
    return false;
  }
  return true;
}

void CUnpacker::VolumeFileStep(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r,
                               const CString* expected) {
  SStepResult step;
  step.wanted = expected != nullptr;
  CString devicePath;
  VolumeFileRecord(stream, orders, step, devicePath, expected);
  MergeStep(r, step, devicePath, expected);
}

void CUnpacker::VolumeFileRecord(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r,
                                 CString& devicePath, const CString* expected) {
  uint32_t n = 0;
  if (IsCancelled() || !stream->ReadCountedString(devicePath)) {
    r.streamFailed = true;
    return;
  }
  if (!IsTheIndexedEntry(devicePath, expected, &r.notRead)) return;
  if (!stream->ReadDWORD(&n) || !FitsInStream(stream, n)) {
    r.streamFailed = true;
    return;
  }
  CString target;
  const EMapping mapping = MapTarget(orders, devicePath, target);
  r.wanted = mapping != EMapping::None;
  uint32_t complete = 0;
  if (mapping != EMapping::Target) {
    if (mapping == EMapping::Refused) r.writeFailed = true;
    if (!stream->Skip(n, this) || !stream->ReadDWORD(&complete)) r.streamFailed = true;
    return;
  }
  CString folder;
  CString name;
  CString tempStorage;
  SplitPath(target, folder, name);
  const char16_t* tempName = TakeTempName(folder, name, kVolumeTempFileName, tempStorage);
  if (!tempName) {
    r.writeFailed = true;
    if (!stream->Skip(n, this) || !stream->ReadDWORD(&complete)) r.streamFailed = true;
    return;
  }
  CreateDirectoryPath(folder);
  CTargetFile file(target, tempName);
  const bool written = WriteStreamToFile(stream, n, file, r);
  if (!r.streamFailed && !stream->ReadDWORD(&complete)) r.streamFailed = true;
  if (!written || r.streamFailed) return;
  // An incomplete volume file is not in the backup: the old target stays as
  // it was.
  if (complete == 0) {
    r.missing = true;
    return;
  }
  if (!file.Commit()) r.writeFailed = true;
}
