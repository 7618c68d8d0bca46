#pragma once
// CFileInfoCore: the window-free part of the viewer's document, the one
// backup archive (or standalone database volume file) that is open. It opens
// the file, finds the archive by its trailer, reads the container and its
// metainformation, checks the password through an injected source, and holds
// the bodies of the jobs that the Win32 shell (CFileInfo) runs on its worker
// thread: the load of a backup, the load of a standalone volume and the
// extraction. Failures are string ids (resources/viewer/strings.txt).
//
// Threads: the user-interface thread opens and closes; while a job runs the
// worker owns every member and the user-interface thread only sets the stop
// event (RequestStop). Not thread-safe otherwise.

#include <cstdint>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "content/db/cedb_volume.h"
#include "content/db/edb_volume.h"
#include "content/extract/unpacker.h"
#include "content/index/items_list.h"
#include "content/registry/reg_tree.h"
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
  // Closes, then makes path the standalone volume to load with
  // LoadStandaloneVolumeJob (edb: "pim.vol", else "cemail.vol").
  void PrepareStandaloneVolume(const CString& filePath, bool edb);
  // Empties the item list and both volumes, clears the content flags, wipes
  // the password (0xBA) and closes the storage and the file. Safe when
  // closed. User-interface thread, no job running.
  void Close();

  // Job bodies, run on the worker; false leaves errorTextId (0: no text,
  // the job was stopped). A failed load leaves the document closed.
  bool LoadJob();
  bool LoadItems();
  bool LoadVolumes();
  bool LoadStandaloneVolumeJob();
  bool ExtractJob();
  // Writes the key exportKeyPath of the registry tree (empty: all of it)
  // with its subtree to exportFileName.
  bool ExportRegistryJob();

  // The comment stream's text; empty when absent or unreadable. No job may
  // run.
  CString GetComment();

  // The stop event of the jobs (the unpacker's).
  bool IsStopRequested() const;
  void RequestStop();
  void ResetStop();

  bool IsOpen() const { return file.IsOpen(); }

  // Read by the main window on the user-interface thread while no job runs.
  CString path;
  uint64_t fileSize = 0;
  bool isStandaloneVolume = false;
  bool standaloneIsEdb = false;
  CJyxFile file;
  CStorageFile storage;
  CStorageFileMetainformation metainformation;
  CItemsList items;
  CRegTree registryTree;
  CUnpacker unpacker;
  CCeDbVol cedbVolume;
  CEdbVol edbVolume;
  CUnpacker::CExtractOrders extractList;
  CString exportKeyPath;
  CString exportFileName;
  uint32_t errorTextId = 0;

 private:
  SDocumentResult CheckPassword(IPasswordSource* passwords);
  bool LoadIndexStream(uint32_t indexStreamId, uint32_t volumeStreamId);
  bool LoadFlashCards();
  bool OpenLoadedVolumes();
  bool ReadVolumeImage(CJyxBinaryBuffer& image);
};
