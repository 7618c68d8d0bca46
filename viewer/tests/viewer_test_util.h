#pragma once
// Temporary files for the viewer's tests.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/sys/file.h"
#include "foundation/sys/localized_string.h"
#include "foundation/sys/temp.h"
#include "resources/viewer/strings_table.h"

namespace viewer_test {

// The viewer's texts for LoadLocalizedString: natively from the generated
// table, on Win32 from the test program's STRINGTABLE.
inline void UseViewerStrings() {
#ifndef _WIN32
  SetNativeStringTable(kViewerStringTable, kViewerStringTableSize);
#endif
}
inline void ForgetViewerStrings() {
#ifndef _WIN32
  SetNativeStringTable(nullptr, 0);
#endif
}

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
  std::u16string Sub(const std::u16string& name) const { return path_ + u"\\" + name; }

 private:
  std::u16string path_;
  bool ok_ = false;
};

inline bool WriteFileBytes(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  CJyxFile file;
  if (!file.Create(path.c_str())) return false;
  if (!bytes.empty() && !file.Write(bytes.data(), uint32_t(bytes.size()))) return false;
  return file.Close();
}

// A file of size bytes whose last bytes are tail, written sparsely (only the
// tail reaches the disk).
inline bool WriteSparseFile(const std::u16string& path, uint64_t size, const std::vector<uint8_t>& tail) {
  CJyxFile file;
  if (!file.Create(path.c_str())) return false;
  std::vector<uint8_t> last = tail.empty() ? std::vector<uint8_t>(1, 0) : tail;
  if (!file.Seek(int64_t(size - last.size()), EJyxSeekOrigin::Begin)) return false;
  if (!file.Write(last.data(), uint32_t(last.size()))) return false;
  return file.Close();
}

}  // namespace viewer_test
