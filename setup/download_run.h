#pragma once
// The download thread's rules, apart from WinINet and the windows: the
// five tries of each step, the user's Retry/Abort/Ignore answers, the
// checks on every answer of the server (status 200, or 206 with a
// matching Content-Range after a resume; the length), the safe local file
// name, resuming a broken file with a Range request, and the digest and
// length that a finished file must match. The build's length of a file
// bounds its body: nothing past it is written, whatever the headers say.
// The connection (IDownloadSource) and the files and the page
// (IDownloadSink) are behind interfaces, so that the same code runs over
// WinINet and over test stand-ins. Nothing of the server's answer is
// trusted for an allocation: the body is read in chunks of kDownloadChunk.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/download_digests.h"
#include "setup/download_list.h"

// How many times connecting, opening and reading are tried before the
// user is asked.
inline constexpr int kDownloadTries = 5;
inline constexpr size_t kDownloadChunk = 10240;

// What the server answered to a request.
struct SHttpAnswer {
  uint32_t Status = 0;
  bool HasLength = false;  // Content-Length present and above 0
  uint64_t Length = 0;
  std::u16string ContentRange;  // empty when none
  std::u16string Disposition;   // Content-Disposition, empty when none
  // The request failed because the server sent nothing within the
  // source's bound: asking again at once would only wait as long again.
  bool Stalled = false;
};

// kStalled: the server sent nothing within the source's bound, which the
// user is asked about at once, as about a dropped connection.
enum class EReadResult { kData, kEnd, kFailed, kStalled };

// The connection, one request at a time.
class IDownloadSource {
 public:
  virtual ~IDownloadSource() = default;
  // Opens the session; false when there is no internet.
  virtual bool Connect() = 0;
  // Requests address, from offset on ("Range: bytes=offset-" when offset
  // is above 0), bypassing any cache; answer gets the status and headers.
  // False when the request could not be made (answer.Stalled when the
  // server did not answer within the source's bound).
  virtual bool Open(const std::u16string& address, uint64_t offset, SHttpAnswer& answer) = 0;
  // Reads up to size bytes of the open request: kData with got > 0,
  // kEnd at its end (also when the connection dropped), kFailed, or
  // kStalled when nothing came within the source's bound.
  virtual EReadResult Read(uint8_t* buffer, size_t size, size_t& got) = 0;
  virtual void CloseRequest() = 0;
  // The pause after a failed try (it may end early on cancel).
  virtual void Pause() = 0;
};

enum class EDownloadQuestion { kConnectFailed, kOpenFailed, kReadFailed };
enum class EDownloadAnswer { kAbort, kRetry, kIgnore };

// Why a file was refused without asking the user: its item is dropped
// (nothing of it stays on disk) and the user is told.
enum class EFileRefusal {
  kDamaged = 1,     // no row for its address, or its digest or length is not the row's
  kUnsafeName = 2,  // neither the server nor the address gives a safe file name
  kNameTaken = 3,   // an earlier file of the run has its name
  kNotWritten = 4,  // the local file could not be created or completed
};

// The local files and the page.
class IDownloadSink {
 public:
  virtual ~IDownloadSink() = default;
  virtual bool IsCancelled() = 0;
  // Asks the user; address is empty for kConnectFailed.
  virtual EDownloadAnswer Ask(EDownloadQuestion question, const std::u16string& address) = 0;
  // A file of item index (first: address 1) begins or begins again;
  // length 0 when unknown.
  virtual void FileStarted(size_t index, bool first, const std::u16string& path, uint64_t length) = 0;
  virtual void Progress(size_t index, bool first, size_t bytes) = 0;
  virtual void FileDone(size_t index, bool first) = 0;
  // The file of address was refused for why; what it wrote has been
  // deleted, and its item is dropped.
  virtual void FileRefused(size_t index, const std::u16string& address, EFileRefusal why) = 0;
  // The local file: created empty (replacing one), written in order, set
  // back to empty, closed; and deleted.
  virtual bool CreateLocalFile(const std::u16string& path) = 0;
  virtual bool WriteLocalFile(const uint8_t* data, size_t size) = 0;
  virtual bool RewindLocalFile() = 0;
  virtual bool CloseLocalFile() = 0;
  virtual void DeleteLocalFile(const std::u16string& path) = 0;
};

// Values as the thread's end message carries them (1: went through).
enum class EDownloadsEnd {
  kDone = 1,       // every item left in the list is downloaded and checked
  kCancelled = 2,  // the cancel flag ended it
  kAborted = 3,    // no connection and the user answered Abort (list emptied)
  kIgnored = 4,    // no connection and the user answered Ignore (list emptied)
};

// Downloads every item of items in order into its local paths (the
// folder; the file name is added), dropping the items whose files fail
// (their files already written are deleted). Only files whose digest and
// length in digests match are kept; an address without a row is refused
// before it is requested, and a body is refused as soon as it passes the
// row's length. A file whose name (without regard to case) an earlier file
// of the run already has fails, so that it cannot replace it. The cancel
// flag is read before every try and chunk, after every question and
// refusal the user is told of, and after the last file: on kCancelled
// every file of items is deleted and items is emptied, so nothing of a
// cancelled run stays in the folder, whenever the cancel came.
EDownloadsEnd RunDownloads(std::vector<SDownloadItem>& items, const std::vector<SDownloadDigest>& digests,
                           IDownloadSource& source, IDownloadSink& sink);

// Deletes through remove every file of items that has begun (a local path
// with a file name) and empties items.
void RemoveDownloadedFiles(std::vector<SDownloadItem>& items,
                           const std::function<void(const std::u16string&)>& remove);

// Whether a 206 answer's Content-Range ("bytes N-M/T" or "bytes N-M/*")
// starts at offset; total gets T (0 for "*"). False when malformed.
bool CheckContentRange(const std::u16string& contentRange, uint64_t offset, uint64_t& total);
