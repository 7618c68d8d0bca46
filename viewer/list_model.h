#pragma once
// What the viewer's list shows, built without windows: the columns of each
// list mode and the rows (text, image, LPARAM, further cells) for a tree
// item, already in their final order. The Win32 side sets the mode's
// columns and appends the rows as they stand; in the file mode it asks the
// shell for the icon that a row names.
//
// Rows point at objects of the document and the readers (their param);
// they stay valid until those are cleared. User-interface thread.
//
// Files: list_model.cpp (the columns, and the rows of file, registry and
// message folders), list_model_pim.cpp (the rows of the PIM categories).

#include <cstdint>
#include <vector>

#include "content/index/items_list.h"
#include "content/pim/pim_reader.h"
#include "content/pim/sms_reader.h"
#include "content/registry/reg_tree.h"
#include "foundation/string.h"
#include "viewer/actions.h"
#include "viewer/list_modes.h"

// Images of the list's own strip.
inline constexpr int kListImageRegFolder = 0;
inline constexpr int kListImageRegEntry = 1;
inline constexpr int kListImageSmsRead = 3;
inline constexpr int kListImageSmsUnread = 4;
inline constexpr int kListImageSpeedDial = 5;
inline constexpr int kListImageContact = 6;
inline constexpr int kListImageFlaggedContact = 7;
inline constexpr int kListImageTask = 8;
inline constexpr int kListImageCallOutgoing = 9;
inline constexpr int kListImageCallIncoming = 10;
inline constexpr int kListImageCallMissed = 11;
inline constexpr int kListImageAppointment = 13;

inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeNormal = 0x80;

struct SListColumn {
  uint32_t headerId;  // string id of the header text
  int weight;         // width in percent of the list's client width
  bool alignRight;
};

// The columns of mode (null and 0 for LIST_MODE_NONE and unknown modes).
const SListColumn* GetListColumns(int mode, int* count);
// Modes 4 to 8 show grid lines.
bool ListModeHasGridLines(int mode);
// The texts a column of mode always may show, whatever the backup holds:
// its header, and for the registry's "Type" column every type name, for
// the tasks' "Status" column both states. A column starts at least as wide
// as the widest of them.
std::vector<CString> GetColumnFixedTexts(int mode, int column);

struct SListRow {
  CString text;
  // Image of the list's own strip; in the file mode the shell's icon for
  // iconName (the text from the last dot of the path, "" without one;
  // "." for folders) with iconAttributes instead.
  int image = 0;
  CString iconName;
  uint32_t iconAttributes = 0;
  intptr_t param = 0;
  std::vector<CString> cells;  // columns 1, 2, ...
};

struct SListContent {
  int mode = LIST_MODE_NONE;
  std::vector<SListRow> rows;
  bool autosizeColumn1 = false;  // size column 1 to its content
};

// Which tree item the list is for: its top-level node, whether it is that
// node itself, and its LPARAM.
struct STreeItemRef {
  ETreeRootKind root = ETreeRootKind::None;
  bool isTopLevel = false;
  intptr_t param = 0;
};

// The list for a tree item of the document (items, registry) and the
// readers. Files and registry: child folders first, then entries, each
// sorted by name without regard to case; messages newest sent first; PIM
// lists in the orders of their kinds.
SListContent BuildListFor(const STreeItemRef& item, const CItemsList& items, const CRegTree& registry,
                          const CPimReader& pim);

// The pieces of BuildListFor. An entry row in LIST_MODE_FILES or
// LIST_MODE_REGISTRY (entry not null).
SListRow BuildEntryRow(const CItemsList::CTreeEntryItem* entry, int mode, const CRegTree& registry);
SListContent BuildFolderList(const CItemsList::CTreeItem* folder, const CRegTree& registry);
SListContent BuildSmsList(const CSmsReader::CSmsFolder* folder);
SListContent BuildPimList(int category, const CPimReader& pim);
