#pragma once
// CColumnSizes: the list's column widths remembered per list mode, so that
// a user's widths come back when the list returns to a mode.

#include <windows.h>

#include "foundation/array.h"

class CColumnSizes {
 public:
  struct SInfo {
    int mode = 0;
    CJyxCopyableArray<int> widths;
  };

  CColumnSizes() = default;
  virtual ~CColumnSizes() = default;
  CColumnSizes(const CColumnSizes&) = delete;
  CColumnSizes& operator=(const CColumnSizes&) = delete;

  // Stores the widths of every column of list for mode (an entry is added
  // on first use). Nothing when the list has no header or memory runs out.
  void Save(int mode, HWND list);
  // Gives list's columns the widths stored for mode, for the columns that
  // exist both now and then. False when none are stored or the list has no
  // header (the caller then computes default widths).
  bool Restore(int mode, HWND list) const;

 private:
  SInfo* Find(int mode) const;

  CJyxObjArray<SInfo> entries;
};
