#pragma once
// Helpers shared by the content tests: text conversion, temporary folders,
// whole files, folder listings and archives opened from disk.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/metainformation.h"
#include "archive/storage_file.h"
#include "foundation/string.h"
#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"

namespace content_test {

// ASCII view of a UTF-16 text (other units become '?').
inline std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 128 ? char(*text) : '?';
  return out;
}
inline std::string Narrow(const CString& text) { return Narrow(text.GetString()); }
inline std::string Narrow(const std::u16string& text) { return Narrow(text.c_str()); }

inline std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The archive on disk, opened as the viewer opens it.
struct SOpenedArchive {
  CJyxFile file;
  CStorageFile archive;
  CStorageFileMetainformation meta;

  bool Open(const std::u16string& path, const char16_t* password = nullptr) {
    uint32_t base = 0;
    if (!file.OpenRead(path.c_str()) || !FindStorageTrailer(&file, &base) || !archive.Open(&file, base) ||
        !meta.Read(archive))
      return false;
    archive.SetDefaultMethod(meta.GetMethod());
    archive.SetEncryptSwitch(meta.IsEncrypted());
    return !meta.IsEncrypted() || archive.SetPassword(password);
  }
};

// A temporary folder removed with everything in it at the end of the test.
class CTempFolder {
 public:
  CTempFolder() { ok_ = JyxCreateTempFolder(path_); }
  ~CTempFolder() {
    if (ok_) JyxRemoveTree(path_.c_str());
  }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;
  bool ok() const { return ok_; }
  const std::u16string& path() const { return path_; }
  // path\relative (relative uses backslashes).
  std::u16string Sub(const std::u16string& relative) const { return path_ + u"\\" + relative; }

 private:
  std::u16string path_;
  bool ok_ = false;
};

// The whole content of a file, or an empty vector with ok false.
inline std::vector<uint8_t> ReadWholeFile(const std::u16string& path, bool* ok = nullptr) {
  std::vector<uint8_t> bytes;
  CJyxFile file;
  bool good = file.OpenRead(path.c_str());
  uint64_t size = 0;
  good = good && file.GetSize(&size);
  if (good) {
    bytes.resize(size_t(size));
    uint32_t done = 0;
    good = size == 0 || (file.Read(bytes.data(), uint32_t(size), &done) && done == size);
  }
  if (ok) *ok = good;
  if (!good) bytes.clear();
  return bytes;
}

inline bool WriteWholeFile(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  CJyxFile file;
  return file.Create(path.c_str()) && (bytes.empty() || file.Write(bytes.data(), uint32_t(bytes.size()))) &&
         file.Close();
}

// Every file and folder below root, as sorted relative paths with '\'
// separators; folders end with '\'.
inline void ListTree(const std::u16string& root, const std::u16string& prefix, std::vector<std::string>& out) {
  std::vector<SJyxFolderEntry> entries;
  if (!JyxListFolder(root.c_str(), entries)) return;
  for (const SJyxFolderEntry& e : entries) {
    const std::u16string rel = prefix + e.name;
    if (e.isFolder) {
      out.push_back(Narrow(rel) + "\\");
      ListTree(root + u"\\" + e.name, rel + u"\\", out);
    } else {
      out.push_back(Narrow(rel));
    }
  }
}

}  // namespace content_test
