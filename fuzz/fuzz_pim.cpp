// PIM reader over a fuzzed EDB volume: all five tables loaded (page
// checksums fixed up first), then every field of every record read the way
// the views and exporters read them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "content/db/edb_volume.h"
#include "content/pim/pim_reader.h"
#include "fuzz/fuzz_edb_image.h"

namespace {

// Touches every unit of a text, so a text that points outside its buffer is
// caught by the address sanitizer.
uint32_t Sum(const CString& text) {
  uint32_t sum = 0;
  const char16_t* units = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) sum += units[i];
  return sum;
}

uint32_t WalkContacts(const CPimReader& reader) {
  uint32_t sum = 0;
  for (int i = 0; i < reader.m_contacts.count; ++i) {
    const CPimReader::CContact* c = reader.m_contacts.data[i];
    for (uint32_t id : CPimReader::CContact::kContactProperties) sum += Sum(c->GetProperty(id));
    sum += Sum(c->GetProperty(0x12345678)) + Sum(c->GetFullName());
    sum += uint32_t(c->m_birthday + c->m_anniversary) + c->m_flag;
  }
  return sum;
}

uint32_t WalkOthers(const CPimReader& reader) {
  uint32_t sum = 0;
  uint32_t last_index = 0;
  for (int i = 0; i < reader.m_speedDials.count; ++i) {
    const CPimReader::CSpeedDial* s = reader.m_speedDials.data[i];
    // LoadSpeedDial promises ascending slots.
    if (s->m_index < last_index) std::abort();
    last_index = s->m_index;
    sum += Sum(s->GetName()) + Sum(s->GetNumber());
  }
  for (int i = 0; i < reader.m_tasks.count; ++i) {
    const CPimReader::CTask* t = reader.m_tasks.data[i];
    sum += Sum(t->GetSubject()) + t->m_priority + uint32_t(t->m_start + t->m_due + t->m_reminder);
  }
  for (int i = 0; i < reader.m_callLog.count; ++i) {
    const CPimReader::CCallLogItem* c = reader.m_callLog.data[i];
    sum += Sum(c->GetNumber()) + Sum(c->GetName()) + c->m_flags;
  }
  for (int i = 0; i < reader.m_appointments.count; ++i) {
    const CPimReader::CAppointment* a = reader.m_appointments.data[i];
    sum += Sum(a->GetSubject()) + Sum(a->GetLocation()) + Sum(a->GetReminderFile());
    for (size_t b = 0; b < a->m_globalId.size; ++b) sum += a->m_globalId.data[b];
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CEdbVol volume;
  if (!fuzz::LoadEdbImage(volume, data, size) || !volume.Open()) return 0;
  CPimReader reader;
  reader.LoadSpeedDial(volume);
  reader.LoadContacts(volume);
  reader.LoadTasks(volume);
  reader.LoadCallLog(volume);
  reader.LoadAppointments(volume);
  volatile uint32_t sink = WalkContacts(reader) + WalkOthers(reader);
  (void)sink;
  // A second load over filled arrays must drop the first records cleanly.
  reader.LoadContacts(volume);
  reader.LoadSpeedDial(volume);
  return 0;
}
