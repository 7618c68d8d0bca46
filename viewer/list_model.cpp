// The list's columns, and its rows for file, registry and message folders.

#include "viewer/list_model.h"

#include <algorithm>

#include "content/index_records.h"
#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"
#include "viewer/cell_text.h"
#include "viewer/time_text.h"
#include "viewer/tree_model.h"

namespace {

// Maps list modes to column tables and turns tree items into finished rows. BuildListFor picks a
// builder by the item's root kind; the folder and message builders collect pointers, sort those,
// and then make one row per object, leaving the document's own order alone. A row's text fills
// column 0 and its cells fill the columns after it, so cells must be pushed in the order of the
// mode's table here. Each row's param carries the object's address, and the type behind it depends
// on the list and the kind of row.
constexpr SListColumn kFileColumns[] = {
    {IDS_COL_FILE_NAME, 40, false}, {IDS_COL_SIZE, 20, true}, {IDS_COL_MODIFIED, 30, false}};
// RegistryCells pushes the type first and the value second, matching columns 1 and 2 here.
constexpr SListColumn kRegistryColumns[] = {
    {IDS_COL_REG_NAME, 40, false}, {IDS_COL_REG_TYPE, 20, false}, {IDS_COL_REG_VALUE, 30, false}};
constexpr SListColumn kSmsColumns[] = {{IDS_COL_SMS_TEXT, 50, false}, {IDS_COL_SMS_ADDRESS, 40, false}};
// The index column gets just 5 percent, 20 pixels of a 400 pixel list. The rows for this mode also
// set autosizeColumn1, which sizes that column to its content.
constexpr SListColumn kSpeedDialColumns[] = {
    {IDS_COL_SPEED_DIAL_NAME, 50, false}, {IDS_COL_SPEED_DIAL_INDEX, 5, false}, {IDS_COL_SPEED_DIAL_NUMBER, 40, false}};
// These weights add up to 50 + 30 + 30 + 30 = 140 percent, more than the client width, whereas the
// file, registry and message tables stay at 90.
constexpr SListColumn kContactColumns[] = {{IDS_COL_CONTACT_NAME, 50, false},
                                           {IDS_COL_CONTACT_MOBILE, 30, false},
                                           {IDS_COL_CONTACT_BUSINESS, 30, false},
                                           {IDS_COL_CONTACT_HOME, 30, false}};
constexpr SListColumn kTaskColumns[] = {{IDS_COL_TASK_SUBJECT, 70, false}, {IDS_COL_TASK_STATUS, 20, false}};
constexpr SListColumn kCallLogColumns[] = {{IDS_COL_CALL_PHONE, 30, false},
                                           {IDS_COL_CALL_NAME, 20, false},
                                           {IDS_COL_CALL_START, 25, false},
                                           {IDS_COL_CALL_DURATION, 15, false}};
constexpr SListColumn kAppointmentColumns[] = {{IDS_COL_APPT_SUBJECT, 30, false},
                                               {IDS_COL_APPT_LOCATION, 20, false},
                                               {IDS_COL_APPT_STARTS, 20, false},
                                               {IDS_COL_APPT_ENDS, 20, false}};

// The array's size is deduced from the table, so the count follows when a column is added or
// removed. For kTaskColumns it is 2. The returned pointer refers to a constant with static
// lifetime and is not to be freed.
template <size_t N>
const SListColumn* Columns(const SListColumn (&table)[N], int* count) {
  *count = int(N);
  return table;
}

// The text from the last dot of the entry's full path to its end.
CString IconName(const CItemsList::CTreeEntryItem* entry) {
  // The dot stays in the result: a path ending in "notes.tar.gz" gives ".gz".
  const CString path = entry->GetFullPath();
  const int dot = path.ReverseFind(u'.');
  return dot < 0 ? CString() : path.Mid(dot);
}

// Reads size and time by the entry's type, as each static_cast is valid just for the type tested
// before it. Other types keep size 0, no time and normal attributes.
void FileCells(const CItemsList::CTreeEntryItem* entry, SListRow& row) {
  uint64_t size = 0;
  uint64_t lastWrite = 0;
  row.iconAttributes = kFileAttributeNormal;
  if (entry->GetType() == ITEM_FILE) {
    const auto* file = static_cast<const CItemsList::CDirectoryEntryItem*>(entry);
    row.iconAttributes = file->GetAttributes();
    size = file->GetFileSize();
    lastWrite = file->GetLastWriteTime();
  } else if (entry->GetType() == ITEM_VOLUME) {
    size = static_cast<const CItemsList::CVolumeEntryItem*>(entry)->GetSize();
  }
  row.iconName = IconName(entry);
  // A directory gets an empty cell rather than a size of zero; an empty file still shows its
  // formatted 0. The cell is pushed in both cases, so the time stays in column 2.
  row.cells.push_back((row.iconAttributes & kFileAttributeDirectory) ? CString() : FormatFileSize(size));
  // Zero means that no time is known. This is how a volume ends up with a size but a blank date.
  row.cells.push_back(lastWrite == 0 ? CString() : FormatLocalFileTimeDateTime(lastWrite));
}

// Only value rows name a value: a subkey that shares a value's name must not
// show that value's data.
void RegistryCells(const CItemsList::CTreeEntryItem* entry, const CRegTree& registry, SListRow& row) {
  row.image = kListImageRegEntry;
  const CRegTree::CValue* value = nullptr;
  if (entry->GetType() == ITEM_REG_VALUE && entry->GetOwner()) {
    // The first six characters of the owner's path are not part of what FindPath gets, because the
    // search already starts at the root of the registry tree.
    const CString keyPath = entry->GetOwner()->GetPath().Mid(6);
    const CRegTree::CNode* key = registry.GetRoot().FindPath(keyPath);
    if (key) value = key->FindValue(entry->GetName());
  }
  // When the owner, the key or the value is not found, value stays null and the row still gets two
  // cells, both empty.
  row.cells.push_back(value ? GetRegistryTypeName(value->m_type) : CString());
  row.cells.push_back(value ? FormatRegistryValue(value->m_data, value->m_type) : CString());
}

// Makes a row without cells, so the further columns have no text for folders. The param is a
// CTreeItem pointer here but a CTreeEntryItem pointer in BuildEntryRow, so code that casts it back
// must know which kind of row it has.
SListRow FolderRow(const CItemsList::CTreeItem* folder, int mode) {
  SListRow row;
  row.text = folder->GetName();
  row.param = reinterpret_cast<intptr_t>(folder);
  row.image = kListImageRegFolder;
  if (mode == LIST_MODE_FILES) {
    // In the file mode the icon comes from this name and the directory attribute, not from the
    // image set above.
    row.iconName = CString(u".");
    row.iconAttributes = kFileAttributeDirectory;
  }
  return row;
}

CString OrEmptyText(const CString& text) { return text.IsEmpty() ? LoadLocalizedString(IDS_EMPTY_TEXT) : text; }

}  // namespace

// Column 0 is the first column, so the special cases for column 1 mean the registry's type and the
// tasks' status. An unknown mode or a column out of range gives an empty vector without even a
// header.
std::vector<CString> GetColumnFixedTexts(int mode, int column) {
  std::vector<CString> texts;
  int count = 0;
  const SListColumn* columns = GetListColumns(mode, &count);
  if (!columns || column < 0 || column >= count) return texts;
  texts.push_back(LoadLocalizedString(columns[column].headerId));
  if (mode == LIST_MODE_REGISTRY && column == 1) {
    // These are the types listed by name; a type added to GetRegistryTypeName should be added here
    // as well, or its name is not counted in the column's starting width.
    for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 7u}) texts.push_back(GetRegistryTypeName(type));
    texts.push_back(GetRegistryTypeName(0xFFFF));  // the form of the other types
  }
  if (mode == LIST_MODE_TASKS && column == 1) {
    // TaskRows fills its status cell from the same two strings, so a further state has to be added
    // in both places.
    texts.push_back(LoadLocalizedString(IDS_TASK_COMPLETED));
    texts.push_back(LoadLocalizedString(IDS_TASK_ACTIVE));
  }
  return texts;
}

// Writes count on every path, so it must not be null. The tables are constants, and the returned
// pointer stays valid.
const SListColumn* GetListColumns(int mode, int* count) {
  switch (mode) {
    case LIST_MODE_FILES:
      return Columns(kFileColumns, count);
    case LIST_MODE_REGISTRY:
      return Columns(kRegistryColumns, count);
    case LIST_MODE_SMS:
      return Columns(kSmsColumns, count);
    case LIST_MODE_SPEED_DIAL:
      return Columns(kSpeedDialColumns, count);
    case LIST_MODE_CONTACTS:
      return Columns(kContactColumns, count);
    case LIST_MODE_TASKS:
      return Columns(kTaskColumns, count);
    case LIST_MODE_CALL_LOG:
      return Columns(kCallLogColumns, count);
    case LIST_MODE_APPOINTMENTS:
      return Columns(kAppointmentColumns, count);
    default:
      *count = 0;
      return nullptr;
  }
}

// Relies on the numeric order of the modes: one inserted between these two would get grid lines as
// well.
bool ListModeHasGridLines(int mode) { return mode >= LIST_MODE_SPEED_DIAL && mode <= LIST_MODE_APPOINTMENTS; }

// A null folder, or one that is neither a file nor a registry folder, gives LIST_MODE_NONE and no
// rows.
SListContent BuildFolderList(const CItemsList::CTreeItem* folder, const CRegTree& registry) {
  SListContent content;
  if (!folder) return content;
  content.mode = folder->GetType() == ITEM_FOLDER       ? LIST_MODE_FILES
                 : folder->GetType() == ITEM_REG_FOLDER ? LIST_MODE_REGISTRY
                                                        : LIST_MODE_NONE;
  if (content.mode == LIST_MODE_NONE) return content;
  std::vector<const CItemsList::CTreeItem*> folders;
  for (const CItemsList::CTreeItem* f = folder->GetFirstChild(); f; f = f->GetNextSibling()) folders.push_back(f);
  std::vector<const CItemsList::CTreeEntryItem*> entries;
  for (const CItemsList::CTreeEntryItem* e = folder->GetFirstEntry(); e; e = e->GetNextEntry()) entries.push_back(e);
  // Sorting is stable, so items whose names compare equal keep their order in the tree. Folders
  // and entries are sorted apart and appended one after the other, which keeps the folders on top.
  std::stable_sort(folders.begin(), folders.end(), ItemNameLess<CItemsList::CTreeItem>);
  std::stable_sort(entries.begin(), entries.end(), ItemNameLess<CItemsList::CTreeEntryItem>);
  for (const CItemsList::CTreeItem* f : folders) content.rows.push_back(FolderRow(f, content.mode));
  for (const CItemsList::CTreeEntryItem* e : entries) content.rows.push_back(BuildEntryRow(e, content.mode, registry));
  return content;
}

// Modes other than LIST_MODE_FILES are treated as registry, so callers must pass one of the two.
// The entry is dereferenced without a check.
SListRow BuildEntryRow(const CItemsList::CTreeEntryItem* entry, int mode, const CRegTree& registry) {
  SListRow row;
  row.text = entry->GetName();
  row.param = reinterpret_cast<intptr_t>(entry);
  if (mode == LIST_MODE_FILES)
    FileCells(entry, row);
  else
    RegistryCells(entry, registry, row);
  return row;
}

SListContent BuildSmsList(const CSmsReader::CSmsFolder* folder) {
  SListContent content;
  // Set before the null check, so the top-level messages node, which passes null, still gets the
  // message columns over an empty list.
  content.mode = LIST_MODE_SMS;
  if (!folder) return content;
  std::vector<const CSmsReader::CSmsMsg*> messages;
  for (int i = 0; i < folder->m_messages.count; ++i)
    if (folder->m_messages.data[i]) messages.push_back(folder->m_messages.data[i]);
  // Newest sent first.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const CSmsReader::CSmsMsg* a, const CSmsReader::CSmsMsg* b) { return a->m_sent > b->m_sent; });
  for (const CSmsReader::CSmsMsg* message : messages) {
    SListRow row;
    row.text = OrEmptyText(message->GetDisplayText());
    // Bit 0 of the flags marks a read message: flags 3 gives the read image, flags 2 the unread
    // one.
    row.image = (message->m_flags & 1) ? kListImageSmsRead : kListImageSmsUnread;
    row.param = reinterpret_cast<intptr_t>(message);
    row.cells.push_back(OrEmptyText(message->GetAddress()));
    content.rows.push_back(row);
  }
  return content;
}

// What item.param means depends on item.root: a message folder, a category number or a tree item.
// For a top-level node it is ignored, and null, 0 or the root of the files or the registry is used
// in its place.
SListContent BuildListFor(const STreeItemRef& item, const CItemsList& items, const CRegTree& registry,
                          const CPimReader& pim) {
  switch (item.root) {
    case ETreeRootKind::Messages:
      return BuildSmsList(item.isTopLevel ? nullptr : reinterpret_cast<const CSmsReader::CSmsFolder*>(item.param));
    case ETreeRootKind::Pim:
      return BuildPimList(item.isTopLevel ? 0 : int(item.param), pim);
    case ETreeRootKind::Files:
      return BuildFolderList(item.isTopLevel ? items.GetFilesRoot()
                                             : reinterpret_cast<const CItemsList::CTreeItem*>(item.param),
                             registry);
    case ETreeRootKind::Registry:
      return BuildFolderList(item.isTopLevel ? items.GetRegistryRoot()
                                             : reinterpret_cast<const CItemsList::CTreeItem*>(item.param),
                             registry);
    case ETreeRootKind::None:
      break;
  }
  // Reached for the None kind; the default content has LIST_MODE_NONE and no rows.
  return SListContent();
}
