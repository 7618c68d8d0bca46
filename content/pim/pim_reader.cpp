#include "content/pim/pim_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "content/db/db_maps.h"
#include "foundation/endian.h"

namespace {

// The value rules of the PIM tables. The EDB column type decides how many
// bytes a value has, independently of the value type in the identifier, so
// every rule checks the exact size before it reads.

// The text of property id ("" when absent); *ok is set to false when the
// text could not be copied for lack of memory.
CString TextOf(const CDbCommon::CRecord& record, uint32_t id, bool* ok) {
  const CDbCommon::CProperty* p = record.FindProperty(id);
  CString text;
  if (p && !p->GetString(text)) *ok = false;
  return text;
}

uint32_t U32Of(const CDbCommon::CRecord& record, uint32_t id) {
  const CDbCommon::CProperty* p = record.FindProperty(id);
  if (!p || p->value.size != 4 || !p->value.data) return 0;
  return ReadLe32(p->value.data);
}

uint32_t U16Of(const CDbCommon::CRecord& record, uint32_t id) {
  const CDbCommon::CProperty* p = record.FindProperty(id);
  if (!p || p->value.size != 2 || !p->value.data) return 0;
  return ReadLe16(p->value.data);
}

bool FlagOf(const CDbCommon::CRecord& record, uint32_t id) { return U32Of(record, id) != 0; }

uint64_t TimeOf(const CDbCommon::CRecord& record, uint32_t id) {
  const CDbCommon::CProperty* p = record.FindProperty(id);
  return p ? p->GetFileTime() : 0;
}

// Deletes every element of a pointer array and empties it.
template <class T>
void DeleteAll(CJyxArray<T*>& items) {
  for (int i = 0; i < items.count; ++i) delete items.data[i];
  items.RemoveAll();
}

// The loader shared by the five tables: empties out, then appends one
// filled record object per record of the table that decodes; *unreadable
// counts those that do not. A record that memory runs out for would be
// missing as if it were damaged: then out is emptied and *outOfMemory set.
template <class T>
bool LoadTable(const CEdbVol& volume, const char16_t* name, CJyxArray<T*>& out, bool* outOfMemory,
               uint32_t* unreadable) {
  DeleteAll(out);
  *outOfMemory = false;
  *unreadable = 0;
  const int table = volume.FindDatabase(name, outOfMemory);
  if (table < 0) return false;
  const int count = volume.GetRecordCount(table);
  CEdbVol::CRecord record;
  for (int index = 0; index < count && !*outOfMemory; ++index) {
    if (!volume.ReadRecord(table, index, record, outOfMemory)) {
      if (!*outOfMemory) ++*unreadable;
      continue;
    }
    T* item = new (std::nothrow) T();
    if (!item || !item->Fill(record) || out.Add(item) < 0) {
      delete item;
      *outOfMemory = true;
    }
  }
  record.Clear();
  if (!*outOfMemory) return true;
  DeleteAll(out);
  return false;
}

}  // namespace

const uint32_t CPimReader::CContact::kContactProperties[kContactPropertyCount] = {
    // File as, title, first, middle, last name, suffix, nickname.
    0x0080001F, 0x0081001F, 0x0082001F, 0x0083001F, 0x0084001F, 0x0085001F, 0x0086001F,
    // Company, department, job title, manager, office, assistant, three
    // e-mail addresses, three IM addresses.
    0x008A001F, 0x008B001F, 0x008C001F, 0x008D001F, 0x008E001F, 0x008F001F, 0x0090001F, 0x0091001F,
    0x0092001F, 0x0093001F, 0x0094001F, 0x0095001F,
    // Mobile, work, work 2, home, home 2, work fax, home fax, pager, car,
    // radio, company and assistant phones.
    0x0096001F, 0x0097001F, 0x0098001F, 0x0099001F, 0x009A001F, 0x009B001F, 0x009C001F, 0x009D001F,
    0x009E001F, 0x009F001F, 0x00A0001F, 0x00A1001F,
    // Spouse, children, web page, ring tone, customer, government id,
    // account.
    0x00A5001F, 0x00A6001F, 0x00A7001F, 0x00A8001F, 0x00A9001F, 0x00AA001F, 0x00AB001F,
    // Work, home and other address: street, city, state, ZIP, country.
    0x00C1001F, 0x00C2001F, 0x00C3001F, 0x00C4001F, 0x00C5001F,
    0x00D1001F, 0x00D2001F, 0x00D3001F, 0x00D4001F, 0x00D5001F,
    0x00E1001F, 0x00E2001F, 0x00E3001F, 0x00E4001F, 0x00E5001F,
};

bool CPimReader::CSpeedDial::Fill(const CDbCommon::CRecord& record) {
  bool ok = true;
  m_name = TextOf(record, 0x0007001F, &ok);
  m_number = TextOf(record, 0x0009001F, &ok);
  m_index = U16Of(record, 0x00020002);
  return ok;
}

bool CPimReader::CContact::Fill(const CDbCommon::CRecord& record) {
  m_values.RemoveAll();
  ResetDbMap(m_valueIndex);
  m_flag = FlagOf(record, 0x01020013);
  m_birthday = TimeOf(record, 0x00F00040);
  m_anniversary = TimeOf(record, 0x00F10040);
  if (!m_values.SetSize(kContactPropertyCount)) return false;
  for (int i = 0; i < kContactPropertyCount; ++i) {
    const uint32_t id = kContactProperties[i];
    bool ok = true;
    m_values[i] = TextOf(record, id, &ok);
    if (!ok || !m_valueIndex.SetValue(id, uint32_t(i))) {
      m_values.RemoveAll();
      ResetDbMap(m_valueIndex);
      return false;
    }
  }
  return true;
}

CString CPimReader::CContact::GetProperty(uint32_t property_id) const {
  uint32_t position = 0;
  if (!m_valueIndex.LookupValue(property_id, position) || position >= uint32_t(m_values.count)) return CString();
  return m_values[int(position)];
}

bool CPimReader::CContact::GetFullName(CString& name) const {
  static const uint32_t kParts[] = {kTitle, kFirstName, kMiddleName, kLastName, kSuffix};
  name.Empty();
  for (uint32_t id : kParts) {
    const CString part = GetProperty(id);
    if (part.IsEmpty()) continue;
    if ((!name.IsEmpty() && !name.Append(u" ", 1)) || !name.Append(part)) return false;
  }
  return true;
}

CString CPimReader::CContact::GetFullName() const {
  CString name;
  return GetFullName(name) ? name : CString();
}

bool CPimReader::CTask::Fill(const CDbCommon::CRecord& record) {
  bool ok = true;
  m_subject = TextOf(record, 0x0020001F, &ok);
  // Without the property the task is of normal priority; a property of the
  // wrong size reads as 0 like every other number.
  m_priority = record.FindProperty(0x00600013) ? U32Of(record, 0x00600013) : 1;
  m_start = TimeOf(record, 0x00620040);
  m_due = TimeOf(record, 0x00630040);
  m_completedOn = TimeOf(record, 0x00640040);
  m_recurring = FlagOf(record, 0x0022000B);
  m_complete = FlagOf(record, 0x1065000B);
  m_reminder = TimeOf(record, 0x10660040);
  m_sensitivity = U32Of(record, 0x00210013);
  return ok;
}

bool CPimReader::CCallLogItem::Fill(const CDbCommon::CRecord& record) {
  bool ok = true;
  m_recordId = U32Of(record, 0x10000066);
  m_number = TextOf(record, 0x0006001F, &ok);
  m_name = TextOf(record, 0x0007001F, &ok);
  m_start = TimeOf(record, 0x00020040);
  m_end = TimeOf(record, 0x00030040);
  m_flags = U32Of(record, 0x00040003);
  return ok;
}

bool CPimReader::CAppointment::Fill(const CDbCommon::CRecord& record) {
  bool ok = true;
  m_recordId = U32Of(record, 0x10000066);
  m_subject = TextOf(record, 0x0020001F, &ok);
  m_location = TextOf(record, 0x0041001F, &ok);
  m_start = TimeOf(record, 0x10420040);
  m_end = TimeOf(record, 0x10430040);
  m_duration = U32Of(record, 0x10400013);
  m_allDay = FlagOf(record, 0x0044000B);
  m_recurring = FlagOf(record, 0x0022000B);
  m_reminderSet = FlagOf(record, 0x0028000B);
  m_reminderFile = TextOf(record, 0x0029001F, &ok);
  m_reminderMinutes = U32Of(record, 0x00460013);
  m_busyStatus = U32Of(record, 0x00450013);
  m_sensitivity = U32Of(record, 0x00210013);
  m_globalId.Free();
  const CDbCommon::CProperty* id = record.FindProperty(0x00470041);
  if (!id || id->value.size == 0 || !id->value.data) return ok;
  if (!m_globalId.SetSize(id->value.size)) return false;
  std::memcpy(m_globalId.data, id->value.data, id->value.size);
  return ok;
}

CPimReader::~CPimReader() { ClearAll(); }

bool CPimReader::LoadSpeedDial(const CEdbVol& volume) {
  if (!LoadTable(volume, kSpeedDialTable, m_speedDials, &m_outOfMemory, &m_unreadable)) return false;
  std::stable_sort(m_speedDials.data, m_speedDials.data + m_speedDials.count,
                   [](const CSpeedDial* a, const CSpeedDial* b) { return a->m_index < b->m_index; });
  return true;
}

bool CPimReader::LoadContacts(const CEdbVol& volume) {
  return LoadTable(volume, kContactsTable, m_contacts, &m_outOfMemory, &m_unreadable);
}

bool CPimReader::LoadTasks(const CEdbVol& volume) {
  return LoadTable(volume, kTasksTable, m_tasks, &m_outOfMemory, &m_unreadable);
}

bool CPimReader::LoadCallLog(const CEdbVol& volume) {
  return LoadTable(volume, kCallLogTable, m_callLog, &m_outOfMemory, &m_unreadable);
}

bool CPimReader::LoadAppointments(const CEdbVol& volume) {
  return LoadTable(volume, kAppointmentsTable, m_appointments, &m_outOfMemory, &m_unreadable);
}

void CPimReader::ClearSpeedDials() { DeleteAll(m_speedDials); }
void CPimReader::ClearContacts() { DeleteAll(m_contacts); }
void CPimReader::ClearTasks() { DeleteAll(m_tasks); }
void CPimReader::ClearCallLog() { DeleteAll(m_callLog); }
void CPimReader::ClearAppointments() { DeleteAll(m_appointments); }

void CPimReader::ClearAll() {
  ClearSpeedDials();
  ClearContacts();
  ClearTasks();
  ClearCallLog();
  ClearAppointments();
}
