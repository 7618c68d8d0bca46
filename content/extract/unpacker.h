#pragma once
// CUnpacker: walks the tagged records of volume streams (content/
// volume_records.h). It extracts files, folders and database volume files
// to a folder on the PC, either by walking whole streams or by leaping to
// the records the item index knows the positions of, and copies database
// volume files into memory.
//
// Archive paths are outside input: a record's path below its order's source
// is split on '\' and '/', every component is checked (content/safe_path.h)
// and only checked components are joined below the order's target. A
// refused record counts as a failed file: its data is skipped and nothing
// is created, cleared or deleted for it.
//
// Failures: a record that cannot be read (short read, bad tag, damaged
// length, failed skip) ends the walk of its stream; a file, folder or volume
// file that cannot be written, closed or moved into place is a failed target:
// its data is passed and the walk goes on through every remaining record,
// stream and card; the call then returns false. An entry the orders want
// that is not in the backup (a file or directory entry whose present flag is
// false, a volume file whose complete flag is 0) is not extracted either:
// nothing is written for it, the walk goes on, and the call returns false.
// Every such item, failed target and unreadable stream is noted in the
// report of the call (GetReport), which names them for the user. Files and volume files are
// written under a temporary name beside their target and put in place by a
// replacing move only when complete: a failed read, write, close or move,
// or a cancel, leaves no partial file and an existing target as it was. A
// target named like a temporary file never serves another file of its
// folder as one during the same call (content/extract/temp_names.h).
//
// Cancel: the event is looked at without waiting on entry of every step and
// skip operation, after every record tag, before every item and whenever a
// copy, a skip over data (the unpacker is every skip's progress callback)
// or a read into memory crosses a 256 KiB boundary; a set event makes the
// call return false. A stream without checkpoints is decoded to pass its
// data, so its skips are cancelled like copies.
//
// One thread at a time (the document's worker thread).
//
// Files: unpacker_extract.cpp (the record steps of a walk, target mapping,
// writing targets), unpacker_items.cpp (whole streams by content flags,
// extraction by item positions, in-memory volume images), unpacker_skip.cpp
// (the skip operations).

#include <cstdint>

#include "archive/stream.h"
#include "content/extract/extract_report.h"
#include "content/extract/temp_names.h"
#include "content/index/items_list.h"
#include "foundation/array.h"
#include "foundation/binary_buffer.h"
#include "foundation/string.h"
#include "foundation/sys/sync.h"

class CStorageFile;
class CStorageFileMetainformation;
class CStorageStream;
class CTargetFile;

class CUnpacker : public IStreamProgressCallback {
 public:
  // One extraction order: a path inside the backup ("\" for everything) and
  // a path on disk. A file source maps that file to the target itself; a
  // folder source maps the folder to the target folder.
  struct SExtractFileInfo {
    CString source;
    CString target;
  };
  // One in-memory volume order: the volume's path inside the backup and the
  // caller's buffer that receives the image (null: not wanted). The
  // caller's *incomplete (may be null) tells whether the last record of the
  // path had complete flag 0: the volume is then not in the backup (the
  // device could not read it), and the image is empty.
  struct SExtractVolumeInfo {
    CString path;
    CJyxBinaryBuffer* buffer = nullptr;
    bool* incomplete = nullptr;
  };
  using CExtractOrders = CJyxObjArray<SExtractFileInfo>;
  using CVolumeOrders = CJyxObjArray<SExtractVolumeInfo>;

  // Takes ownership of cancelEvent (created with new; may be null: never
  // cancelled); the destructor deletes it.
  explicit CUnpacker(CJyxEvent* cancelEvent = nullptr);
  ~CUnpacker() override;
  CUnpacker(const CUnpacker&) = delete;
  CUnpacker& operator=(const CUnpacker&) = delete;

  CJyxEvent* GetCancelEvent() const { return m_pCancel; }
  bool IsCancelled() const { return m_pCancel && m_pCancel->IsSet(); }

  // What the last extraction call (ExtractAllVolumes, ExtractStream,
  // ExtractVolumeStream, ExtractItems) did not put on disk; emptied when the
  // next one starts. Valid until then.
  const CExtractReport& GetReport() const { return m_report; }

  // Walks the volume streams the content flags name (2, 3, 4, 5, 10), then,
  // with the storage-card flag, the card list and each card's volume stream.
  // A missing stream or card list, or a stream that cannot be read to its
  // end, ends the call; failed targets do not. True when everything was
  // extracted without a failure.
  bool ExtractAllVolumes(CStorageFile& archive, const CStorageFileMetainformation& meta,
                         const CExtractOrders& orders);
  // Opens, walks and closes one volume stream. False when it is missing or
  // any failure happened.
  bool ExtractStream(CStorageFile& archive, uint32_t streamId, const CExtractOrders& orders);
  // Walks an open stream up to its end record. *streamFailed (may be null)
  // is set when the walk could not reach the end record, *writeFailed when
  // some target failed or an entry the orders want is not in the backup.
  // True when neither happened.
  bool ExtractVolumeStream(CJyxStream* stream, const CExtractOrders& orders, bool* streamFailed = nullptr,
                           bool* writeFailed = nullptr);
  // Extracts the files, directories and volume files of the list that the
  // orders contain, leaping to their records in streams whose index carried
  // positions and walking the streams whose index did not. A record that
  // cannot be read, or a stream that cannot be opened, ends the call; failed
  // targets do not. True when everything was extracted without a failure.
  bool ExtractItems(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders);

  // Fills the buffers of the orders from the tag 7 records of one volume
  // stream (open, ScanVolumeFiles, close). False when the stream is missing
  // or a record cannot be read.
  bool LoadVolumeImagesFromStream(CStorageFile& archive, uint32_t streamId, const CVolumeOrders& orders);
  // The same through the item list's volume entries (type 264).
  bool LoadVolumeImageItems(CStorageFile& archive, const CItemsList& list, const CVolumeOrders& orders);
  // Walks an open stream and loads every tag 7 record an order wants. The
  // last record of a path wins; a record with complete flag 0 leaves the
  // image empty.
  bool ScanVolumeFiles(CJyxStream* stream, const CVolumeOrders& orders);

  // Progress of a copy, a skip or a read into memory: false (stop) when a
  // 256 KiB boundary was crossed and the cancel event is set.
  bool OnProgress(uint32_t total, uint32_t doneBefore, uint32_t doneAfter, bool* flag) override;

  // Skip operations: each passes one record payload (after its tag) with
  // everything nested in it, moving over data with CJyxStream::Skip. False
  // on a short read, a tag that does not belong, or a set cancel event.
  bool SkipDbVolume(CJyxStream* stream);    // tag 2
  bool SkipDatabase(CJyxStream* stream);    // tag 3
  bool SkipVolumeFile(CJyxStream* stream);  // tag 7
  bool SkipRegKey(CJyxStream* stream);      // tag 8
  bool SkipDirectory(CJyxStream* stream);   // tag 14
  bool SkipSingleFile(CJyxStream* stream);  // tag 18
  bool SkipFile(CJyxStream* stream);        // a tag 16 payload
  bool SkipBlob(CJyxStream* stream);        // tag 19

  // Opens a volume stream for reading; null when it is missing, names one
  // of the archive's special streams, or is open already.
  static CStorageStream* OpenVolumeStream(CStorageFile& archive, uint32_t streamId);

 private:
  struct SStepResult {
    bool streamFailed = false;  // the record could not be read to its end
    bool writeFailed = false;   // a target failed, or a wanted entry is not in the backup
    bool missing = false;       // (one record) the wanted entry is not in the backup
  };
  enum class EMapping { None, Target, Refused };

  // The body of ExtractVolumeStream within a run of files (its temporary
  // names kept).
  bool WalkVolumeStream(CJyxStream* stream, const CExtractOrders& orders, bool* streamFailed, bool* writeFailed);
  void DirectoryStep(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r);
  void SingleFileStep(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r);
  // The file entry and volume file steps: each reads its record into a
  // result of its own (FileEntryRecord, VolumeFileRecord, which give the
  // record's path inside the backup) and adds it to r, noting in the report
  // an entry that is not in the backup or whose target failed.
  void FileEntryStep(CJyxStream* stream, const CString& folder, const CExtractOrders& orders, SStepResult& r);
  void FileEntryRecord(CJyxStream* stream, const CString& folder, const CExtractOrders& orders, SStepResult& r,
                       CString& devicePath);
  void VolumeFileRecord(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r, CString& devicePath);
  void MergeStep(SStepResult& r, const SStepResult& step, const CString& devicePath);
  // The start of every public extraction call: temporary names and report
  // forgotten.
  void BeginRun();
  void WriteDirectory(const CString& target, SStepResult& r);
  // Creates the missing folder (and its missing parents) and notes it as
  // the fresh folder; false when it does not exist afterwards.
  bool MakeFreshFolder(const CString& folder);
  // Notes the target folder\name and gives the temporary name of family
  // base for it (see CExtractTempNames::TempNameIn); null when memory runs
  // out (the target is then refused).
  const char16_t* TakeTempName(const CString& folder, const CString& name, const char16_t* base,
                               CString& storage);
  void VolumeFileStep(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r);
  // Copies n bytes of source into file; false (file discarded, the step
  // marked) when the target or the source failed or the copy was cancelled.
  bool WriteStreamToFile(CJyxStream* source, uint32_t n, CTargetFile& file, SStepResult& r);
  bool LoadVolumeFileRecord(CJyxStream* stream, const CVolumeOrders& orders);
  bool ExtractStreamImpl(CStorageFile& archive, uint32_t streamId, const CExtractOrders& orders, SStepResult& r);
  bool ExtractPositionedItems(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders,
                              SStepResult& r);
  bool WalkStreamsWithoutPositions(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders,
                                   SStepResult& r);

  static EMapping MapTarget(const CExtractOrders& orders, const CString& devicePath, CString& target);
  static bool ReadBytes(CJyxStream* stream, void* buffer, uint32_t n);
  static bool FitsInStream(CJyxStream* stream, uint32_t n);

  CJyxEvent* m_pCancel;
  bool m_bCopyCancelled = false;  // OnProgress stopped a copy, skip or read since the last copy began
  // The folder this extraction created last (empty: none yet): everything
  // in it was written by this extraction, so its files need no care for
  // read-only leftovers. Forgotten at the start of every walk.
  CString m_freshFolder;
  // The folder the last file was written to, seen to exist then (empty:
  // none yet). Forgotten at the start of every walk.
  CString m_knownFolder;
  // The targets of this call named like temporary files, and the names
  // their folders' files are written under instead. Forgotten at the start
  // of every public extraction call.
  CExtractTempNames m_tempNames;
  // What the current (or last) extraction call did not put on disk.
  CExtractReport m_report;
};

// Creates every missing folder of path; results are ignored (existing
// folders stay). True when the folder exists afterwards.
bool CreateDirectoryPath(const char16_t* path);
