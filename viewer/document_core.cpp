// Opening and closing the viewer's document, and the password check.

#include "viewer/document_core.h"

#include <new>

#include "archive/storage_format.h"
#include "archive/storage_stream.h"
#include "content/export/reg_export.h"
#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"
#include "viewer/failure_text.h"
#include "viewer/export_commands.h"
#include "viewer/password_wipe.h"

namespace {

// Opens one backup or volume at a time, checks its password and runs jobs on it. Opening goes step
// by step, and a failed step closes everything again, so no half-open document remains. The Make
// functions only pack inputs and a member function pointer into a value; RunJob later calls that
// body. The jobs share the unpacker's stop event, and the extract and export bodies report a
// failure without text when it is set.
SDocumentResult Failed(uint32_t messageId) {
  return SDocumentResult{false, messageId};
}

}  // namespace

// A failed allocation passes null on instead of throwing, so the users of the event below test for
// null.
CFileInfoCore::CFileInfoCore() : unpacker(new (std::nothrow) CJyxEvent()) {}

CFileInfoCore::~CFileInfoCore() {
  Close();
}

bool CFileInfoCore::IsStopRequested() const {
  const CJyxEvent* stop = unpacker.GetCancelEvent();
  // A null or invalid event also counts as a stop request.
  return !stop || !stop->IsValid() || stop->IsSet();
}

void CFileInfoCore::RequestStop() {
  if (CJyxEvent* stop = unpacker.GetCancelEvent()) stop->Set();
}

void CFileInfoCore::ResetStop() {
  if (CJyxEvent* stop = unpacker.GetCancelEvent()) stop->Reset();
}

void CFileInfoCore::Close() {
  registryTree.GetRoot().Clear();
  cedbVolume.Clear();
  edbVolume.Clear();
  items.Clear();
  metainformation.ClearContentFlags();
  // The password is wiped while the storage is still open, and the storage closes before the file
  // it was opened on. path and the error fields keep their values.
  storage.WipePassword();
  storage.Close();
  file.Close();
  isStandaloneVolume = false;
  fileSize = 0;
  cedbLoad = EVolumeLoad::None;
  edbLoad = EVolumeLoad::None;
  registryLoad = SRegistryLoadReport();
}

SDocumentResult CFileInfoCore::OpenArchive(const CString& filePath, IPasswordSource* passwords) {
  Close();
  path = filePath;
  if (!file.OpenRead(path.GetString()) || !file.GetSize(&fileSize)) {
    Close();
    return Failed(IDS_UNABLE_TO_OPEN);
  }
  uint32_t base = 0;
  if (!FindStorageTrailer(&file, &base)) {
    Close();
    return Failed(IDS_NOT_A_BACKUP);
  }
  // A base at or past the end of the file is a damaged trailer, not a large
  // archive (the size below would wrap).
  if (base >= fileSize) {
    Close();
    return Failed(IDS_FILE_CORRUPTED);
  }
  // Only the part from base on counts: a 5 GiB file with its base at 2 GiB passes as 3 GiB. The
  // check above keeps this 64-bit subtraction from wrapping.
  if (fileSize - base > kMaxArchiveSize + kStorageTrailerSize) {
    Close();
    return Failed(IDS_FILE_TOO_LARGE);
  }
  if (!storage.Open(&file, base) || !metainformation.Read(storage)) {
    Close();
    return Failed(IDS_FILE_CORRUPTED);
  }
  // Both settings come from the metainformation, so they can only be made after it has been read.
  storage.SetDefaultMethod(metainformation.GetMethod());
  storage.SetEncryptSwitch(metainformation.IsEncrypted());
  if (!metainformation.IsEncrypted()) return SDocumentResult{true, 0};
  return CheckPassword(passwords);
}

SDocumentResult CFileInfoCore::CheckPassword(IPasswordSource* passwords) {
  for (;;) {
    CString password;
    // A null source, a refusal and an empty text all end the loop with message id 0; the number of
    // tries is not limited.
    if (!passwords || !passwords->AskPassword(password) || password.IsEmpty()) {
      WipeString(password);
      Close();
      return Failed(0);
    }
    if (CheckPasswordDigest(password.GetString(), metainformation.GetPasswordDigest())) {
      // The result is kept in a variable so that the password is wiped before either return.
      const bool kept = storage.SetPassword(password.GetString());
      WipeString(password);
      if (kept) return SDocumentResult{true, 0};
      Close();
      return Failed(IDS_OUT_OF_MEMORY);
    }
    // Wiped before the source is told, so the rejected text is gone from this variable by the next
    // question.
    WipeString(password);
    passwords->OnWrongPassword();
  }
}

SDocumentJob CFileInfoCore::PrepareStandaloneVolume(const CString& filePath, bool edb) {
  Close();
  path = filePath;
  // Must come after Close, which resets it to false.
  isStandaloneVolume = true;
  SDocumentJob job;
  job.run = &CFileInfoCore::RunStandaloneVolumeLoad;
  job.path = filePath;
  job.edb = edb;
  return job;
}

SDocumentJob CFileInfoCore::MakeLoadJob() {
  SDocumentJob job;
  job.run = &CFileInfoCore::RunLoad;
  return job;
}

SDocumentJob CFileInfoCore::MakeExtractJob(const CUnpacker::CExtractOrders& orders) {
  SDocumentJob job;
  job.run = &CFileInfoCore::RunExtract;
  job.orders = &orders;
  return job;
}

SDocumentJob CFileInfoCore::MakeExportRegistryJob(const CString& keyPath, const CString& targetFile) {
  SDocumentJob job;
  job.run = &CFileInfoCore::RunRegistryExport;
  job.keyPath = keyPath;
  job.path = targetFile;
  return job;
}

SDocumentJob CFileInfoCore::MakeExportJob(const SExportCommand& command, const SExportItems& items,
                                          const CString& target) {
  SDocumentJob job;
  job.run = &CFileInfoCore::RunExport;
  job.exportCommand = &command;
  job.exportItems = &items;
  job.path = target;
  return job;
}

bool CFileInfoCore::RunJob(const SDocumentJob& job) {
  // Removes the previous job's detail, which GetErrorText would otherwise append to a new failure.
  errorDetail.Empty();
  return job.run ? (this->*job.run)(job) : true;
}

CString CFileInfoCore::GetErrorText() const {
  if (errorTextId == 0) return CString();
  return WithDetail(LoadLocalizedString(errorTextId), errorDetail);
}

bool CFileInfoCore::LeapsToIndexedPositions() const {
  // The last index loaded carried positions: item mode, which still walks
  // the streams whose own index had none.
  return items.ArePositionsKnown();
}

CString CFileInfoCore::GetComment(bool* readable) {
  CString comment;
  bool ok = false;
  if (CStorageStream* stream = storage.OpenStream(STREAM_ID_COMMENT)) {
    ok = stream->ReadCountedString(comment);
    // Drops any part read before the failure, so half a comment is not returned as a whole one.
    if (!ok) comment.Empty();
    storage.CloseStream(stream);
  }
  if (readable) *readable = ok;
  return comment;
}

bool CFileInfoCore::RunExtract(const SDocumentJob& job) {
  errorTextId = 0;
  // Stands in for a job without orders. It is declared before the reference that may bind to it,
  // so it lives through the whole run.
  const CUnpacker::CExtractOrders none;
  const CUnpacker::CExtractOrders& orders = job.orders ? *job.orders : none;
  // The walk is told the index, so that what it lists and the walk does
  // not meet is named.
  const bool ok = LeapsToIndexedPositions()
                      ? unpacker.ExtractItems(storage, items, orders)
                      : unpacker.ExtractAllVolumes(storage, metainformation, orders, &items);
  if (ok) return true;
  // A stop outranks lack of memory, which outranks the general text: a stopped extraction that
  // also ran out of memory shows no message.
  errorTextId = IsStopRequested()                      ? 0
                : unpacker.GetReport().IsOutOfMemory() ? IDS_OUT_OF_MEMORY
                                                       : IDS_EXTRACT_ERRORS;
  // What is missing is named, not only that something is.
  if (errorTextId != 0) errorDetail = DescribeExtractReport(unpacker.GetReport());
  return false;
}

bool CFileInfoCore::RunRegistryExport(const SDocumentJob& job) {
  errorTextId = 0;
  const bool ok = ExportRegFile(unpacker, registryTree, job.keyPath, job.path.GetString());
  if (!ok) errorTextId = IsStopRequested() ? 0 : IDS_EXTRACT_ERRORS;
  return ok;
}

bool CFileInfoCore::RunExport(const SDocumentJob& job) {
  errorTextId = 0;
  if (!job.exportCommand || !job.exportItems) return false;
  const bool ok = job.exportCommand->write(*job.exportItems, job.path, unpacker.GetCancelEvent());
  // The failure text belongs to the command, so a new export command needs no case here.
  if (!ok) errorTextId = IsStopRequested() ? 0 : job.exportCommand->failedId;
  return ok;
}
