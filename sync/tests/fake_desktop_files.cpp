/*
 * Desktop files live as shared entries in one map, keyed by lower-cased path. The path-based calls
 * look an entry up or make one, and an open file then works on that same entry, so bytes written
 * through it show at once in Find and Content. Faults come from the public switches, which are
 * read at the time of each call. Calls that can fail pass their result through Note, and
 * LastErrorText answers from the last result noted.
 */
#include "sync/tests/fake_desktop_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

std::u16string Text(const CString& text) {
  return std::u16string(text.GetString(), size_t(text.GetLength()));
}

// Gives an empty text for a path without a backslash; for "D:\B\x.exe" it gives "D:\B", without a
// trailing backslash.
std::u16string ParentOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

}  // namespace

// An open file with a position of its own. It shares ownership of its entry, so it stays usable
// after the entry is removed or moved, but it refers to the fake itself, which must outlive it.
class CFakeDesktopFile : public IDesktopFile {
 public:
  CFakeDesktopFile(CFakeDesktopFiles& files, std::shared_ptr<CFakeDesktopFiles::SEntry> entry, bool write)
      : m_files(files), m_entry(std::move(entry)), m_write(write) {}

  bool Read(void* buffer, uint32_t size, uint32_t* done) override {
    const std::string& bytes = m_entry->bytes;
    const uint64_t left = m_position < bytes.size() ? bytes.size() - m_position : 0;
    *done = uint32_t(std::min<uint64_t>(left, size));
    // At or past the end nothing is copied, and the read still succeeds with a count of 0.
    if (*done) std::memcpy(buffer, bytes.data() + m_position, *done);
    m_position += *done;
    return m_files.Note(true);
  }

  bool Write(const void* data, uint32_t size, uint32_t* done) override {
    *done = 0;
    if (!m_write) return m_files.Note(false);
    uint32_t count = size;
    // Stores only what still fits, and the short count makes the call fail. With writeRoom 70000
    // and writes of 65536 bytes, the second stores 4464 and returns false, leaving 70000 bytes in
    // the file.
    if (m_files.writeRoom >= 0) count = uint32_t(std::min<int64_t>(m_files.writeRoom, size));
    std::string& bytes = m_entry->bytes;
    // A write beyond the end fills the gap with zero bytes.
    if (bytes.size() < m_position + count) bytes.resize(m_position + count);
    std::memcpy(&bytes[m_position], data, count);
    m_entry->writes.push_back({m_position, count});
    m_position += count;
    *done = count;
    if (m_files.writeRoom >= 0) m_files.writeRoom -= count;
    return m_files.Note(count == size);
  }

  bool Seek(uint64_t offset) override {
    m_position = offset;
    return true;
  }
  bool GetSize(uint64_t* size) override {
    *size = m_entry->bytes.size();
    return true;
  }
  bool GetTimes(uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite) override {
    if (creation) *creation = m_entry->times[0];
    if (lastAccess) *lastAccess = m_entry->times[1];
    if (lastWrite) *lastWrite = m_entry->times[2];
    return true;
  }
  bool SetTimes(const uint64_t* creation, const uint64_t* lastAccess, const uint64_t* lastWrite) override {
    if (!m_write) return m_files.Note(false);
    // On a volume that does not keep creation times the value is dropped, yet the call still
    // succeeds, so the caller can learn of it only by reading the times back or asking
    // KeepsCreationTime.
    if (creation && m_files.keepsCreationTime) m_entry->times[0] = *creation;
    if (lastAccess) m_entry->times[1] = *lastAccess;
    if (lastWrite) m_entry->times[2] = *lastWrite;
    return true;
  }
  bool SetEndOfFile() override {
    if (!m_write) return m_files.Note(false);
    // Cuts the file at the position or extends it with zero bytes; writeRoom and the list of
    // writes are not touched.
    m_entry->bytes.resize(m_position);
    return true;
  }

 private:
  CFakeDesktopFiles& m_files;
  std::shared_ptr<CFakeDesktopFiles::SEntry> m_entry;
  bool m_write;
  uint64_t m_position = 0;
};

std::u16string CFakeDesktopFiles::Key(const std::u16string& path) {
  std::u16string key = path;
  // Folds only the letters A to Z; other letters must match exactly.
  for (char16_t& c : key) {
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  }
  return key;
}

std::shared_ptr<CFakeDesktopFiles::SEntry> CFakeDesktopFiles::Make(const std::u16string& path) {
  auto entry = std::make_shared<SEntry>();
  entry->path = path;
  entry->times[0] = entry->times[1] = entry->times[2] = clock;
  // One second in FILETIME units of 100 ns, so files made one after another differ in creation
  // time.
  clock += 10000000;
  // Replaces an entry already at this path; files open on the old one keep working on the old
  // bytes.
  m_entries[Key(path)] = entry;
  return entry;
}

std::unique_ptr<IDesktopFile> CFakeDesktopFiles::Open(const std::shared_ptr<SEntry>& entry, bool write) {
  return std::make_unique<CFakeDesktopFile>(*this, entry, write);
}

void CFakeDesktopFiles::PutFile(const std::u16string& path, const std::string& bytes, uint64_t creation,
                                uint64_t access, uint64_t write) {
  std::shared_ptr<SEntry> entry = Make(path);
  entry->bytes = bytes;
  entry->times[0] = creation;
  entry->times[1] = access ? access : creation;
  entry->times[2] = write ? write : creation;
}

void CFakeDesktopFiles::PutFolder(const std::u16string& path) {
  Make(path)->folder = true;
}

bool CFakeDesktopFiles::Has(const std::u16string& path) const {
  return m_entries.count(Key(path)) != 0;
}

bool CFakeDesktopFiles::Remove(const std::u16string& path) {
  return m_entries.erase(Key(path)) != 0;
}

const CFakeDesktopFiles::SEntry* CFakeDesktopFiles::Get(const std::u16string& path) const {
  auto found = m_entries.find(Key(path));
  // Fails the test without ending it, so the null below still reaches the caller.
  EXPECT_NE(found, m_entries.end());
  return found == m_entries.end() ? nullptr : found->second.get();
}

std::string CFakeDesktopFiles::Content(const std::u16string& path) const {
  const SEntry* entry = Get(path);
  return entry ? entry->bytes : std::string();
}

std::vector<std::u16string> CFakeDesktopFiles::Names(const std::u16string& folder) const {
  std::vector<std::u16string> names;
  for (const auto& [key, entry] : m_entries) {
    // Takes direct children only. The folder must come without a trailing backslash, since the
    // comparison and the cut both count on its exact length.
    if (Key(ParentOf(entry->path)) == Key(folder)) names.push_back(entry->path.substr(folder.size() + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool CFakeDesktopFiles::CanMake(const std::u16string& path) const {
  if (!needFolders) return true;
  // Only the direct parent is looked up: "D:\B\x.exe" needs an entry "D:\B" that is a folder,
  // whether or not "D:" is held.
  auto parent = m_entries.find(Key(ParentOf(path)));
  return parent != m_entries.end() && parent->second->folder;
}

std::unique_ptr<IDesktopFile> CFakeDesktopFiles::OpenRead(const CString& path) {
  auto found = m_entries.find(Key(Text(path)));
  // The order matters: the entry is looked into only once it is known to exist.
  if (!Note(!failReads && found != m_entries.end() && !found->second->folder)) return nullptr;
  return Open(found->second, false);
}

std::unique_ptr<IDesktopFile> CFakeDesktopFiles::OpenAlways(const CString& path, bool* existed) {
  auto found = m_entries.find(Key(Text(path)));
  *existed = found != m_entries.end();
  // An existing file opens at position 0 with its bytes kept. For a folder the result is null
  // although existed is true.
  if (*existed) return Note(!found->second->folder) ? Open(found->second, true) : nullptr;
  if (!Note(CanMake(Text(path)))) return nullptr;
  return Open(Make(Text(path)), true);
}

std::unique_ptr<IDesktopFile> CFakeDesktopFiles::CreateNew(const CString& path) {
  if (!Note(!Has(Text(path)) && CanMake(Text(path)))) return nullptr;
  return Open(Make(Text(path)), true);
}

bool CFakeDesktopFiles::Exists(const CString& path) {
  return Has(Text(path));
}

bool CFakeDesktopFiles::Move(const CString& from, const CString& to) {
  auto found = m_entries.find(Key(Text(from)));
  // A taken target fails the move, and so does a new name that differs only in case, because both
  // have the same key.
  if (!Note(!failMoves && found != m_entries.end() && !Has(Text(to)))) return false;
  std::shared_ptr<SEntry> entry = found->second;
  m_entries.erase(found);
  // The entry's own path must change along with its key, as Names and Find take the name from it.
  entry->path = Text(to);
  m_entries[Key(entry->path)] = entry;
  return true;
}

bool CFakeDesktopFiles::Find(const CString& path, SFileFindData* out) {
  auto found = m_entries.find(Key(Text(path)));
  // A miss is not noted, so LastErrorText keeps its earlier answer.
  if (found == m_entries.end()) return false;
  const SEntry& entry = *found->second;
  *out = SFileFindData();
  out->attributes = entry.folder ? 0x10 : 0x80;
  out->creationTime = entry.times[0];
  out->lastAccessTime = entry.times[1];
  out->lastWriteTime = entry.times[2];
  out->size = entry.bytes.size();
  const size_t slash = entry.path.rfind(u'\\');
  out->name = CString(entry.path.substr(slash + 1).c_str());
  return true;
}

bool CFakeDesktopFiles::ListFolder(const CString& folder, std::vector<SFileFindData>& out) {
  out.clear();
  // An unknown folder gives an empty list and still succeeds.
  for (const std::u16string& name : Names(Text(folder))) {
    SFileFindData entry;
    Find(CString((Text(folder) + u"\\" + name).c_str()), &entry);
    out.push_back(entry);
  }
  return true;
}

bool CFakeDesktopFiles::KeepsCreationTime(const CString&) {
  ++timeChecks;
  return keepsCreationTime;
}

CString CFakeDesktopFiles::LastErrorText() {
  // The text is the current failureText, not one saved at the failure; it is empty once a later
  // noted call succeeds.
  return m_lastFailed ? CString(failureText.c_str()) : CString();
}
