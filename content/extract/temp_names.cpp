#include "content/extract/temp_names.h"

#include <new>

#include "content/volume_records.h"
#include "foundation/path.h"
#include "foundation/wstr.h"

namespace {

// Units of base before its extension: what the family's names begin with.
constexpr int StemLength(const char16_t* base) {
  int dot = -1;
  int i = 0;
  for (; base[i]; ++i)
    if (base[i] == u'.') dot = i;
  return dot < 0 ? i : dot;
}

constexpr int kFileStem = StemLength(kFileTempName);
constexpr int kVolumeStem = StemLength(kVolumeTempFileName);

// The k-th name of base's family: base itself, then "stem_k.ext".
bool FamilyName(const char16_t* base, int k, CString& name) {
  if (k == 0) {
    name = base;
    return !name.IsEmpty();
  }
  const int stem = StemLength(base);
  const CString stemText(base, stem);
  return !stemText.IsEmpty() && name.Format(u"%s_%d%s", stemText.GetString(), k, base + stem);
}

// folder\name folded to lower case, the key of the noted targets.
bool FoldedPath(const CString& folder, const CString& name, CString& key) {
  key = AddBackslash(folder);
  if (key.IsEmpty() || !key.Append(name)) return false;
  const int n = key.GetLength();
  char16_t* units = key.GetBuffer(n);
  if (!units) return false;
  for (int i = 0; i < n; ++i) units[i] = JyxCharLower(units[i]);
  key.ReleaseBuffer(n);
  return true;
}

}  // namespace

void CExtractTempNames::Reset() {
  delete m_pNoted;
  m_pNoted = nullptr;
}

bool CExtractTempNames::NoteTarget(const CString& folder, const CString& name) {
  if (JyxStrNICmp(name, kFileTempName, kFileStem) != 0 && JyxStrNICmp(name, kVolumeTempFileName, kVolumeStem) != 0)
    return true;
  if (!m_pNoted) m_pNoted = new (std::nothrow) CStringMap<CString, bool>();
  CString key;
  return m_pNoted && FoldedPath(folder, name, key) && m_pNoted->SetValue(key, true);
}

const char16_t* CExtractTempNames::TempNameIn(const CString& folder, const char16_t* base, CString& storage) const {
  if (!m_pNoted || m_pNoted->GetCount() == 0) return base;
  // At most every noted target is passed before a free name comes.
  for (int k = 0; k <= m_pNoted->GetCount(); ++k) {
    CString key;
    bool noted = false;
    if (!FamilyName(base, k, storage) || !FoldedPath(folder, storage, key)) return nullptr;
    if (!m_pNoted->LookupValue(key, noted)) return storage;
  }
  return nullptr;
}
