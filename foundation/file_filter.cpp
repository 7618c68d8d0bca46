#include "foundation/file_filter.h"

bool MakeFilterList(const CString& filter, CJyxArray<char16_t>& list) {
  list.RemoveAll();
  const int length = filter.GetLength();
  if (!list.SetSize(length + 2)) return false;
  for (int i = 0; i < length; ++i) list.data[i] = filter[i] == u'|' ? u'\0' : filter[i];
  // SetSize zeroed the two units past the text; the list ends where the
  // first pair of NULs stands, which the translated text may already hold.
  list.data[length] = 0;
  list.data[length + 1] = 0;
  return true;
}
