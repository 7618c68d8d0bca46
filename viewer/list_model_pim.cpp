// The list's rows for the PIM categories.

#include <algorithm>

#include "foundation/sys/localized_string.h"
#include "foundation/wstr.h"
#include "resources/viewer/strings.h"
#include "viewer/list_model.h"
#include "viewer/time_text.h"

namespace {

// Builds the rows for one PIM category. BuildPimList sets the list mode and calls the matching row
// function, which gathers the non-null entries, sorts their pointers where the category has an
// order of its own, and fills the cells in the order of that mode's column table. Contacts and
// tasks are sorted by text, calls and appointments by record id, and speed dials keep the reader's
// order. The rows point at the reader's objects, so they must not be used after it is cleared.
constexpr uint32_t kMobileTel = 0x0096001F;
constexpr uint32_t kWorkTel = 0x0097001F;
constexpr uint32_t kHomeTel = 0x0099001F;

// The placeholder goes into the returned text alone; the entry's own data stays empty.
CString OrText(const CString& text, uint32_t textId) { return text.IsEmpty() ? LoadLocalizedString(textId) : text; }

// The non-null entries of a reader array, in array order.
template <class T>
std::vector<const T*> Entries(const CJyxArray<T*>& array) {
  // Holds the reader's own pointers, so sorting this vector does not change the reader's array,
  // and nothing here is to be deleted.
  std::vector<const T*> out;
  for (int i = 0; i < array.count; ++i)
    if (array.data[i]) out.push_back(array.data[i]);
  return out;
}

// Ascending by id, so 3 comes before 7; entries with the same id keep their array order. Works for
// types with an m_recordId member.
template <class T>
void SortByRecordId(std::vector<const T*>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const T* a, const T* b) { return a->m_recordId < b->m_recordId; });
}

// The type is lost in param, so code that casts it back has to choose the type by the list's mode.
SListRow Row(const void* entry, const CString& text, int image) {
  SListRow row;
  row.text = text;
  row.image = image;
  row.param = reinterpret_cast<intptr_t>(entry);
  return row;
}

void SpeedDialRows(const CPimReader& pim, SListContent& content) {
  content.autosizeColumn1 = true;
  for (const CPimReader::CSpeedDial* dial : Entries(pim.m_speedDials)) {
    SListRow row = Row(dial, OrText(dial->GetName(), IDS_UNNAMED), kListImageSpeedDial);
    CString index;
    index.Format(u"%lu", dial->m_index);
    row.cells = {index, dial->GetNumber()};
    content.rows.push_back(row);
  }
}

// Sorts by the stored name and not by the shown text. A contact without one compares as an empty
// string and so comes first, instead of being filed under the placeholder's letter.
void ContactRows(const CPimReader& pim, SListContent& content) {
  std::vector<const CPimReader::CContact*> contacts = Entries(pim.m_contacts);
  std::stable_sort(contacts.begin(), contacts.end(), [](const CPimReader::CContact* a, const CPimReader::CContact* b) {
    return a->GetProperty(CPimReader::CContact::kFileAs)
               .CompareNoCase(b->GetProperty(CPimReader::CContact::kFileAs).GetString()) < 0;
  });
  for (const CPimReader::CContact* contact : contacts) {
    SListRow row = Row(contact, OrText(contact->GetProperty(CPimReader::CContact::kFileAs), IDS_UNNAMED),
                       contact->m_flag ? kListImageFlaggedContact : kListImageContact);
    // Must follow kContactColumns: mobile, business, home. A missing number leaves a blank cell
    // without a placeholder.
    row.cells = {contact->GetProperty(kMobileTel), contact->GetProperty(kWorkTel), contact->GetProperty(kHomeTel)};
    content.rows.push_back(row);
  }
}

// Either sign is enough: the flag, or a completion time that is a real date. Both 0 and
// kNoDateFileTime stand for no date, so a task with the flag clear and either of these counts as
// active.
bool IsCompleted(const CPimReader::CTask& task) {
  return task.m_complete || (task.m_completedOn != 0 && task.m_completedOn != kNoDateFileTime);
}

void TaskRows(const CPimReader& pim, SListContent& content) {
  std::vector<const CPimReader::CTask*> tasks = Entries(pim.m_tasks);
  // Ignores case, and tasks with equal subjects keep their array order. Empty subjects come first,
  // as with contacts.
  std::stable_sort(tasks.begin(), tasks.end(), [](const CPimReader::CTask* a, const CPimReader::CTask* b) {
    return a->m_subject.CompareNoCase(b->m_subject.GetString()) < 0;
  });
  for (const CPimReader::CTask* task : tasks) {
    SListRow row = Row(task, OrText(task->GetSubject(), IDS_UNNAMED), kListImageTask);
    row.cells = {LoadLocalizedString(IsCompleted(*task) ? IDS_TASK_COMPLETED : IDS_TASK_ACTIVE)};
    content.rows.push_back(row);
  }
}

// Outgoing is tested first and wins if both bits are set. A call with neither bit is shown as
// missed.
int CallImage(uint32_t flags) {
  if (flags & CPimReader::CCallLogItem::kOutgoing) return kListImageCallOutgoing;
  if (flags & CPimReader::CCallLogItem::kIncoming) return kListImageCallIncoming;
  return kListImageCallMissed;
}

void CallLogRows(const CPimReader& pim, SListContent& content) {
  std::vector<const CPimReader::CCallLogItem*> calls = Entries(pim.m_callLog);
  SortByRecordId(calls);
  for (const CPimReader::CCallLogItem* call : calls) {
    SListRow row = Row(call, OrText(call->GetNumber(), IDS_UNKNOWN), CallImage(call->m_flags));
    // FormatCallTimes fills three texts, but the call list has no column for the end, so ended is
    // dropped.
    CString started, ended, duration;
    FormatCallTimes(*call, started, ended, duration);
    row.cells = {OrText(call->GetName(), IDS_UNKNOWN), started, duration};
    content.rows.push_back(row);
  }
}

// Just the subject has a placeholder; an appointment without a location shows a blank cell.
void AppointmentRows(const CPimReader& pim, SListContent& content) {
  std::vector<const CPimReader::CAppointment*> appointments = Entries(pim.m_appointments);
  SortByRecordId(appointments);
  for (const CPimReader::CAppointment* appointment : appointments) {
    SListRow row = Row(appointment, OrText(appointment->GetSubject(), IDS_UNNAMED), kListImageAppointment);
    CString starts, ends;
    FormatAppointmentTimes(*appointment, starts, ends);
    row.cells = {appointment->GetLocation(), starts, ends};
    content.rows.push_back(row);
  }
}

}  // namespace

// The mode is set even if the category holds no entries, so its columns still appear. A category
// not listed gives LIST_MODE_NONE without rows.
SListContent BuildPimList(int category, const CPimReader& pim) {
  SListContent content;
  switch (category) {
    case PIM_CATEGORY_SPEED_DIAL:
      content.mode = LIST_MODE_SPEED_DIAL;
      SpeedDialRows(pim, content);
      break;
    case PIM_CATEGORY_CONTACTS:
      content.mode = LIST_MODE_CONTACTS;
      ContactRows(pim, content);
      break;
    case PIM_CATEGORY_TASKS:
      content.mode = LIST_MODE_TASKS;
      TaskRows(pim, content);
      break;
    case PIM_CATEGORY_CALL_LOG:
      content.mode = LIST_MODE_CALL_LOG;
      CallLogRows(pim, content);
      break;
    case PIM_CATEGORY_APPOINTMENTS:
      content.mode = LIST_MODE_APPOINTMENTS;
      AppointmentRows(pim, content);
      break;
    default:
      break;
  }
  return content;
}
