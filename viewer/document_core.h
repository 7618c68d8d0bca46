#pragma once
// CFileInfoCore: the window-free part of the viewer's document, the one
// backup archive (or standalone database volume file) that is open. It opens
// the file, finds the archive by its trailer, reads the container and its
// metainformation, checks the password through an injected source, and holds
// the bodies of the jobs (SDocumentJob) that the Win32 shell (CFileInfo) runs
// on its worker thread: the load of a backup, the load of a standalone
// volume, the extraction, the registry export and the exports of the export
// command table. Failures are string ids (resources/viewer/strings.txt).
//
// Threads: the user-interface thread opens and closes; while a job runs the
// worker owns every member and the user-interface thread only sets the stop
// event (RequestStop). Not thread-safe otherwise.
//
// Files: document_core.cpp (open, close, password check, the job values, the
// extract and registry-export jobs), document_load.cpp (the load jobs of a
// backup and of a standalone volume file).

#include <cstdint>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "content/db/cedb_volume.h"
#include "content/db/edb_volume.h"
#include "content/extract/unpacker.h"
#include "content/index/items_list.h"
#include "content/registry/reg_tree.h"
#include "content/registry/reg_tree_load.h"
#include "foundation/string.h"
#include "foundation/sys/file.h"

// Where the password of an encrypted backup comes from: the password dialog
// in the program, a scripted source in tests.
class IPasswordSource {
 public:
  virtual ~IPasswordSource() = default;
  // Asks for the password; false (or an empty password) when the user
  // cancelled. The text is wiped by the document once it has been checked.
  virtual bool AskPassword(CString& password) = 0;
  // Told that the last password was wrong; the document then asks again.
  virtual void OnWrongPassword() = 0;
};

// The outcome of an open: ok, or the string id of the message to show (0:
// no message, the user cancelled).
struct SDocumentResult {
  bool ok = false;
  uint32_t messageId = 0;
};

// Largest standalone volume file read into memory; larger files are refused
// with a message instead of an allocation that cannot succeed.
inline constexpr uint64_t kMaxVolumeImageSize = 0x7FFFFFFFu;
// Largest archive (from its base to the end of the file) that 32-bit archive
// offsets can describe.
inline constexpr uint64_t kMaxArchiveSize = 0xFFFFFFFFu;

// What the load of a backup made of one of its database volumes
// ("\cemail.vol", "\pim.vol").
enum class EVolumeLoad {
  None,         // not in the backup, or not loaded (a device before OS 5, a standalone file)
  Loaded,       // read and opened
  Incomplete,   // its record says the device could not read it when the backup was made
  Unreadable,   // damaged: its record could not be read, or the image does not open
  OutOfMemory,  // memory ran out while its image was read or opened
};

class CFileInfoCore;
struct SExportCommand;
struct SExportItems;

// One job of the document: its inputs and the body that runs them on the
// worker. Jobs are values made by CFileInfoCore's Make functions and
// PrepareStandaloneVolume; the worker keeps its own copy while it runs and
// only reads it.
struct SDocumentJob {
  // The body, run on the worker with the document and this job.
  bool (CFileInfoCore::*run)(const SDocumentJob& job) = nullptr;
  // The standalone volume file to load, or the .reg file to write.
  CString path;
  // A standalone "pim.vol" (EDB); else a "cemail.vol" (CEDB).
  bool edb = false;
  // The registry key written with its subtree (empty: the whole tree).
  CString keyPath;
  // The extraction orders; not owned: they must outlive the run (the caller
  // waits for the job to end).
  const CUnpacker::CExtractOrders* orders = nullptr;
  // The export command and its items (written to path); not owned, as the
  // orders. The items' records belong to the readers, which must not change
  // while the job runs.
  const SExportCommand* exportCommand = nullptr;
  const SExportItems* exportItems = nullptr;
};

class CFileInfoCore {
 public:
  CFileInfoCore();
  // Close.
  virtual ~CFileInfoCore();
  CFileInfoCore(const CFileInfoCore&) = delete;
  CFileInfoCore& operator=(const CFileInfoCore&) = delete;

  // Closes, then opens path as a backup archive up to the load job: file,
  // trailer, container, metainformation, and for an encrypted archive the
  // password loop (passwords asks until a password matches or it cancels;
  // null counts as cancelled). On failure the document is closed and the
  // result names the message (0 after a cancelled password).
  SDocumentResult OpenArchive(const CString& filePath, IPasswordSource* passwords);
  // Closes, then makes path the standalone volume (edb: "pim.vol", else
  // "cemail.vol"); returns the job that loads it.
  SDocumentJob PrepareStandaloneVolume(const CString& filePath, bool edb);
  // Empties the item list and both volumes, clears the content flags, wipes
  // the password (0xBA) and closes the storage and the file. Safe when
  // closed. User-interface thread, no job running.
  void Close();

  // The load of an opened backup: verification, item index, storage cards,
  // database volumes and the registry tree.
  static SDocumentJob MakeLoadJob();
  // The extraction of orders (not copied, see SDocumentJob::orders).
  static SDocumentJob MakeExtractJob(const CUnpacker::CExtractOrders& orders);
  // The export of the registry key keyPath (empty: the whole tree) with its
  // subtree to the .reg file targetFile.
  static SDocumentJob MakeExportRegistryJob(const CString& keyPath, const CString& targetFile);
  // The export of items by command to target (the chosen file or folder);
  // neither is copied (see SDocumentJob::exportCommand). A failure leaves
  // the command's failure text; a stop ends the export between items.
  static SDocumentJob MakeExportJob(const SExportCommand& command, const SExportItems& items, const CString& target);

  // Runs job on this document: the worker's call. False leaves the reason in
  // GetErrorTextId (0: no text, the job was stopped); a failed load leaves
  // the document closed.
  bool RunJob(const SDocumentJob& job);
  // The string id of the last job's failure; 0 when it succeeded or was
  // stopped.
  uint32_t GetErrorTextId() const { return errorTextId; }
  // What the last job's failure left out, by name (an extraction's items
  // that are not in the backup or could not be written); empty when it has
  // nothing to name.
  const CString& GetErrorDetail() const { return errorDetail; }
  // The text that tells the last job's failure: the text of GetErrorTextId
  // followed by GetErrorDetail. Empty when the job did not fail.
  CString GetErrorText() const;

  // The comment stream's text; empty when absent or unreadable, and then
  // *readable (may be null) is false: a backup whose content flags name a
  // comment that cannot be read must not show it as empty. No job may run.
  CString GetComment(bool* readable = nullptr);

  // The stop event of the jobs (the unpacker's).
  bool IsStopRequested() const;
  void RequestStop();
  void ResetStop();

  bool IsOpen() const { return file.IsOpen(); }

  // Test seam: called on the worker after every piece of the load's CRC
  // check, with the bytes of the current stream checked so far, before the
  // stop event is looked at.
  using CVerifyHook = void (*)(CFileInfoCore* document, uint32_t done, void* context);
  void SetVerifyHook(CVerifyHook hook, void* context) {
    m_verifyHook = hook;
    m_verifyHookContext = context;
  }
  // Progress of the load's CRC check (the verify callback's call).
  void OnVerifyProgress(uint32_t done);

  // Read by the main window on the user-interface thread while no job runs.
  CString path;
  uint64_t fileSize = 0;
  bool isStandaloneVolume = false;
  CJyxFile file;
  CStorageFile storage;
  CStorageFileMetainformation metainformation;
  CItemsList items;
  CRegTree registryTree;
  CUnpacker unpacker;
  CCeDbVol cedbVolume;
  CEdbVol edbVolume;
  // What the last load of a backup made of each volume (None after Close).
  EVolumeLoad cedbLoad = EVolumeLoad::None;
  EVolumeLoad edbLoad = EVolumeLoad::None;
  // What the last load of a backup left out of the registry tree (empty
  // after Close).
  SRegistryLoadReport registryLoad;

 protected:
  uint32_t errorTextId = 0;
  CString errorDetail;

 private:
  // The job bodies.
  bool RunLoad(const SDocumentJob& job);
  bool RunStandaloneVolumeLoad(const SDocumentJob& job);
  bool RunExtract(const SDocumentJob& job);
  bool RunRegistryExport(const SDocumentJob& job);
  bool RunExport(const SDocumentJob& job);
  // Whether the jobs leap to the records at the positions the item index
  // gave, or walk the volume streams the content flags name: the one place
  // that decides.
  bool LeapsToIndexedPositions() const;
  bool LoadItems();
  // The CRC of every stream; false on a mismatch or once a stop is asked.
  bool VerifyStreams();
  // Loads the two volumes' images and opens them; sets cedbLoad and
  // edbLoad. False when a wanted one is not usable.
  bool LoadVolumes();
  SDocumentResult CheckPassword(IPasswordSource* passwords);
  bool LoadIndexStream(uint32_t indexStreamId, uint32_t volumeStreamId);
  // Opens each volume whose image was read whole; sets cedbLoad and
  // edbLoad from what the load made of them.
  bool OpenLoadedVolumes(CUnpacker::EVolumeImage cedbImage, CUnpacker::EVolumeImage edbImage);
  bool ReadVolumeImage(CJyxBinaryBuffer& image);

  // The last LoadItems failed for want of memory (an index stream or the
  // roots of a backup without index could not be held).
  bool m_itemsOutOfMemory = false;
  CVerifyHook m_verifyHook = nullptr;
  void* m_verifyHookContext = nullptr;
};
