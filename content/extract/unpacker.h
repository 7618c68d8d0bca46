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
// length, failed skip) ends the walk of its stream (leaping to the index's
// positions, only the read of that entry); a file, folder or volume
// file that cannot be written, closed or moved into place is a failed target:
// its data is passed and the walk goes on through every remaining record,
// stream and card; the call then returns false. An entry the orders want
// that is not in the backup (a file or directory entry whose present flag is
// false, a volume file whose complete flag is 0) is not extracted either:
// nothing is written for it, the walk goes on, and the call returns false.
// Leaping to the records at the item index's positions, a wanted file or
// volume file that the index gives no position, or whose position holds
// another entry's record, is not extracted either (nothing of that record
// is written) and fails the call. Walking a stream whose entries the item
// index lists, a wanted file or volume file the walk does not meet, or whose
// record cannot be read to its end, is not extracted and fails the call.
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
// (the skip operations), entries_met.* (the index's entries a walk met).

#include <cstdint>

#include "archive/stream.h"
#include "content/extract/entries_met.h"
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
  // What a load of volume images made of one order; the caller sets
  // NotFound before the load.
  enum class EVolumeImage {
    NotFound,    // no record of the path was met
    Loaded,      // the last record of the path was read whole into the buffer
    Incomplete,  // the last record of the path had complete flag 0: the device could not read it
    // A record of the path, or the stream part that may hold it, could not
    // be read: the image is empty.
    Unreadable,
    // Memory ran out while the record of the path, or the stream part that
    // may hold it, was read: the image is empty.
    OutOfMemory,
  };
  // One in-memory volume order: the volume's path inside the backup, the
  // caller's buffer that receives the image (null: not wanted), and the
  // caller's *result (may be null) that tells what became of it. An image
  // is left in the buffer only when the result is Loaded.
  struct SExtractVolumeInfo {
    CString path;
    CJyxBinaryBuffer* buffer = nullptr;
    EVolumeImage* result = nullptr;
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
  // A missing stream, or one that cannot be read to its end, costs what it
  // holds (from there on): the later streams are still walked. A card list
  // that cannot be read, a cancel, or memory running out ends the call;
  // failed targets do not. With list (the item index of
  // the backup, which must outlive the call; may be null), every file and
  // volume file it lists that the orders want and the walks did not meet is
  // noted as not read. True when everything was extracted without a
  // failure.
  bool ExtractAllVolumes(CStorageFile& archive, const CStorageFileMetainformation& meta,
                         const CExtractOrders& orders, const CItemsList* list = nullptr);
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
  // positions and walking the streams whose index did not (a file or volume
  // file the index lists there that the walk does not meet is noted as not
  // read). An entry whose record cannot be reached or read at its position
  // (a stream that cannot be opened, a damaged record or segment) is noted
  // as not read and the next entry is read at its own position; failed
  // targets are noted and passed too. A cancel ends the call, and so does
  // memory running out (noted). True when everything was extracted without
  // a failure.
  bool ExtractItems(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders);

  // Fills the buffers of the orders from the tag 7 records of one volume
  // stream (open, ScanVolumeFiles, close). False when the stream is missing
  // or a record cannot be read; every order not found yet is then
  // Unreadable (it may lie in what could not be read), or OutOfMemory when
  // memory ran out, while what was read whole before stays loaded.
  bool LoadVolumeImagesFromStream(CStorageFile& archive, uint32_t streamId, const CVolumeOrders& orders);
  // The same through the item list's volume entries (type 264): each is
  // read at its position, and one that cannot be read there, whose record
  // there is not the entry, or that the index gives no position, makes its
  // order Unreadable (OutOfMemory when memory ran out) while the others are
  // still read. Streams whose index had no positions are scanned
  // whole (LoadVolumeImagesFromStream); a volume the index names in such a
  // stream that the scan does not meet is Unreadable too. False when
  // anything could not be read.
  bool LoadVolumeImageItems(CStorageFile& archive, const CItemsList& list, const CVolumeOrders& orders);
  // Walks an open stream and loads every tag 7 record an order wants. The
  // last record of a path wins; a record with complete flag 0 leaves the
  // image empty, and one that cannot be read to its end makes its order
  // Unreadable and ends the walk with false.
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
    // A target failed, or a wanted entry is not in the backup or could not
    // be read where the index puts it.
    bool writeFailed = false;
    bool missing = false;  // (one record) the wanted entry is not in the backup
    // (one record) the record at the index's position is another entry, or
    // a wanted entry's record could not be read to its end
    bool notRead = false;
    bool wanted = false;  // (one record) an order contains the record's path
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
  // an entry that is not in the backup or whose target failed. With
  // expected (the path of the index's entry at whose position the record is
  // read), a record of another path is not extracted: the entry is noted as
  // not read.
  void FileEntryStep(CJyxStream* stream, const CString& folder, const CExtractOrders& orders, SStepResult& r,
                     const CString* expected = nullptr);
  void FileEntryRecord(CJyxStream* stream, const CString& folder, const CExtractOrders& orders,
                       SStepResult& r, CString& devicePath, const CString* expected);
  void VolumeFileRecord(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r, CString& devicePath,
                        const CString* expected);
  // Notes the entry of one record step (devicePath, or expected when its
  // own path was not read) in the report by what became of it, marks it met,
  // and adds step to r.
  void MergeStep(SStepResult& r, SStepResult& step, CString& devicePath, const CString* expected);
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
  void VolumeFileStep(CJyxStream* stream, const CExtractOrders& orders, SStepResult& r,
                      const CString* expected = nullptr);
  // Copies n bytes of source into file; false (file discarded, the step
  // marked) when the target or the source failed or the copy was cancelled.
  bool WriteStreamToFile(CJyxStream* source, uint32_t n, CTargetFile& file, SStepResult& r);
  // One tag 7 payload; when expectedPath is given, a record of another path
  // is refused (false) without being read further.
  bool LoadVolumeFileRecord(CJyxStream* stream, const CVolumeOrders& orders,
                            const CString* expectedPath = nullptr);
  bool ExtractStreamImpl(CStorageFile& archive, uint32_t streamId, const CExtractOrders& orders, SStepResult& r);
  bool ExtractPositionedItems(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders,
                              SStepResult& r);
  // Notes as not read a wanted file or volume file of a stream indexed with
  // positions that the index gives no position (0); nothing for others.
  void NoteUnplacedEntry(const CItemsList& list, const CItemsList::CItem* item, const CExtractOrders& orders,
                         SStepResult& r);
  // Walks each stream whose index had no positions and that holds an entry
  // the orders want, going on after one that cannot be read, and names the
  // wanted entries each walk did not meet. False when cancelled or memory
  // runs out (noted).
  bool WalkStreamsWithoutPositions(CStorageFile& archive, const CItemsList& list, const CExtractOrders& orders,
                                   SStepResult& r);
  // Notes as not read the wanted files and volume files of the tracked
  // list in volume stream streamId (0: any) that the walks did not meet;
  // any such entry fails r.
  void NoteEntriesNotMet(uint32_t streamId, const CExtractOrders& orders, SStepResult& r);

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
  // The index's entries the walks of the current call met, while it walks
  // streams whose entries the index lists.
  CEntriesMet m_entriesMet;
};

// Creates every missing folder of path; results are ignored (existing
// folders stay). True when the folder exists afterwards.
bool CreateDirectoryPath(const char16_t* path);
