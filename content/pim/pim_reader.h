#pragma once
// CPimReader: the speed dials, contacts, tasks, call log and appointments of
// the device's PIM volume "pim.vol", taken from the tables of an opened
// CEdbVol into plain records.
//
// Each loader reads one table by name and picks the properties it knows by
// their whole 32-bit identifier (number in the high word, value type in the
// low word). The value rules, on the first property of an identifier in
// record order:
//   text  the property's text up to its first zero unit; empty when absent
//   u32   4 value bytes, little-endian, only when the value is exactly 4
//         bytes long; else 0
//   u16   as u32 with exactly 2 bytes
//   flag  true when the value is exactly 4 bytes long and not 0
//   time  8 value bytes (a FILETIME, UTC) when exactly 8 bytes long; else 0
// A value of any other size counts as absent and is never read past.
//
// Everything runs on one thread; the records live until the next load or
// clear of their array, and callers hold plain pointers to them only while
// they show them.

#include <cstdint>

#include "content/db/db_common.h"
#include "content/db/edb_volume.h"
#include "foundation/array.h"
#include "foundation/binary_buffer.h"
#include "foundation/map.h"
#include "foundation/string.h"

class CPimReader {
 public:
  // Table names in the volume (compared case-sensitively by the volume).
  static constexpr const char16_t* kSpeedDialTable = u"speed.db";
  static constexpr const char16_t* kContactsTable = u"Contacts Database";
  static constexpr const char16_t* kTasksTable = u"Tasks Database";
  static constexpr const char16_t* kCallLogTable = u"clog.db";
  static constexpr const char16_t* kAppointmentsTable = u"Appointments Database";

  // One speed-dial entry of "speed.db".
  class CSpeedDial {
   public:
    CSpeedDial() = default;
    CSpeedDial(const CSpeedDial&) = delete;
    CSpeedDial& operator=(const CSpeedDial&) = delete;
    virtual ~CSpeedDial() = default;

    // Takes the fields from a decoded record (missing values: defaults).
    // false when memory runs out for a text.
    bool Fill(const CDbCommon::CRecord& record);
    CString GetName() const { return m_name; }
    CString GetNumber() const { return m_number; }

    CString m_name;         // text 0x0007001F
    CString m_number;       // text 0x0009001F
    uint32_t m_index = 0;   // u16 0x00020002, the speed-dial slot
  };

  // One contact of "Contacts Database": a text per known property
  // identifier (kContactProperties), a flag and two dates.
  class CContact {
   public:
    static constexpr int kContactPropertyCount = 53;
    // The text properties kept, in the order the values are stored.
    static const uint32_t kContactProperties[kContactPropertyCount];

    static constexpr uint32_t kFileAs = 0x0080001F;
    static constexpr uint32_t kTitle = 0x0081001F;
    static constexpr uint32_t kFirstName = 0x0082001F;
    static constexpr uint32_t kMiddleName = 0x0083001F;
    static constexpr uint32_t kLastName = 0x0084001F;
    static constexpr uint32_t kSuffix = 0x0085001F;

    CContact() = default;
    CContact(const CContact&) = delete;
    CContact& operator=(const CContact&) = delete;
    virtual ~CContact() = default;

    // Empties the values and their index, then takes one text per
    // identifier of kContactProperties (empty when the record lacks it),
    // the flag and the two dates. false when memory runs out; the contact
    // then holds no values (GetProperty gives empty texts).
    bool Fill(const CDbCommon::CRecord& record);
    // The contact's text for property_id; empty for an identifier that is
    // not one of kContactProperties.
    CString GetProperty(uint32_t property_id) const;
    // Title, first name, middle name, last name and suffix, the non-empty
    // ones in this order joined by one blank; empty when memory runs out.
    CString GetFullName() const;
    // The same into name; false (name unspecified) when memory runs out.
    bool GetFullName(CString& name) const;

    CJyxObjArray<CString> m_values;                   // one per kContactProperties entry
    CScalarMap<uint32_t, uint32_t> m_valueIndex{5};   // property id -> position in m_values
    bool m_flag = false;                              // flag 0x01020013 (own list icon)
    uint64_t m_birthday = 0;                          // time 0x00F00040
    uint64_t m_anniversary = 0;                       // time 0x00F10040
  };

  // One task of "Tasks Database".
  class CTask {
   public:
    CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;
    virtual ~CTask() = default;

    // As CSpeedDial::Fill.
    bool Fill(const CDbCommon::CRecord& record);
    CString GetSubject() const { return m_subject; }

    CString m_subject;            // text 0x0020001F
    uint32_t m_priority = 1;      // u32 0x00600013; 1 (normal) when the record has none
    uint64_t m_start = 0;         // time 0x00620040
    uint64_t m_due = 0;           // time 0x00630040
    uint64_t m_completedOn = 0;   // time 0x00640040
    bool m_recurring = false;     // flag 0x0022000B
    bool m_complete = false;      // flag 0x1065000B
    uint64_t m_reminder = 0;      // time 0x10660040
    uint32_t m_sensitivity = 0;   // u32 0x00210013 (0 normal .. 3 confidential)
  };

  // One call of "clog.db".
  class CCallLogItem {
   public:
    static constexpr uint32_t kOutgoing = 0x1;
    static constexpr uint32_t kIncoming = 0x2;
    static constexpr uint32_t kEndInvalid = 0x1000;

    CCallLogItem() = default;
    CCallLogItem(const CCallLogItem&) = delete;
    CCallLogItem& operator=(const CCallLogItem&) = delete;
    virtual ~CCallLogItem() = default;

    // As CSpeedDial::Fill.
    bool Fill(const CDbCommon::CRecord& record);
    CString GetNumber() const { return m_number; }
    CString GetName() const { return m_name; }

    uint32_t m_recordId = 0;   // u32 0x10000066
    CString m_number;          // text 0x0006001F
    CString m_name;            // text 0x0007001F
    uint64_t m_start = 0;      // time 0x00020040
    uint64_t m_end = 0;        // time 0x00030040
    uint32_t m_flags = 0;      // u32 0x00040003: kOutgoing, kIncoming (neither: missed), kEndInvalid
  };

  // One appointment of "Appointments Database".
  class CAppointment {
   public:
    CAppointment() = default;
    CAppointment(const CAppointment&) = delete;
    CAppointment& operator=(const CAppointment&) = delete;
    virtual ~CAppointment() = default;

    // Takes the fields from a decoded record. false when a text or the
    // global id cannot be allocated.
    bool Fill(const CDbCommon::CRecord& record);
    CString GetSubject() const { return m_subject; }
    CString GetLocation() const { return m_location; }
    CString GetReminderFile() const { return m_reminderFile; }

    uint32_t m_recordId = 0;            // u32 0x10000066
    CJyxBinaryBuffer m_globalId;        // raw bytes of blob 0x00470041; empty when absent
    CString m_subject;                  // text 0x0020001F
    CString m_location;                 // text 0x0041001F
    uint64_t m_start = 0;               // time 0x10420040
    uint64_t m_end = 0;                 // time 0x10430040
    uint32_t m_duration = 0;            // u32 0x10400013, minutes
    bool m_allDay = false;              // flag 0x0044000B
    bool m_recurring = false;           // flag 0x0022000B
    bool m_reminderSet = false;         // flag 0x0028000B
    CString m_reminderFile;             // text 0x0029001F, the sound file
    uint32_t m_reminderMinutes = 0;     // u32 0x00460013, minutes before the start
    uint32_t m_busyStatus = 0;          // u32 0x00450013 (0 free .. 3 out of office)
    uint32_t m_sensitivity = 0;         // u32 0x00210013
  };

  CPimReader() = default;
  CPimReader(const CPimReader&) = delete;
  CPimReader& operator=(const CPimReader&) = delete;
  // Clears all five arrays.
  virtual ~CPimReader();

  // Each loader empties its array, then reads its table from volume (an
  // opened CEdbVol; not kept): one record object per record that decodes,
  // in table order; records that fail to decode are left out and counted
  // (GetUnreadableRecordCount). true when the
  // table exists (even without records), false when the volume has no table
  // of that name or when memory runs out for a record, its object, a text
  // or its place (IsOutOfMemory); the array then stays empty. LoadSpeedDial
  // sorts the entries by index, ascending.
  bool LoadSpeedDial(const CEdbVol& volume);
  bool LoadContacts(const CEdbVol& volume);
  bool LoadTasks(const CEdbVol& volume);
  bool LoadCallLog(const CEdbVol& volume);
  bool LoadAppointments(const CEdbVol& volume);
  // True when the last loader failed for lack of memory (each clears it
  // when it starts), as opposed to a table that is missing.
  bool IsOutOfMemory() const { return m_outOfMemory; }
  // Records of its table that the last loader could not decode (damaged
  // pages, broken chains, columns that do not decode) and so left out; 0
  // when its table is missing. Each loader sets it.
  uint32_t GetUnreadableRecordCount() const { return m_unreadable; }

  // Delete the records of one array and empty it. Pointers to them become
  // invalid.
  void ClearSpeedDials();
  void ClearContacts();
  void ClearTasks();
  void ClearCallLog();
  void ClearAppointments();
  // All five clears.
  void ClearAll();

  // The records, owned, in table order (speed dials by index); read
  // directly by the views and exporters.
  CJyxArray<CSpeedDial*> m_speedDials;
  CJyxArray<CContact*> m_contacts;
  CJyxArray<CTask*> m_tasks;
  CJyxArray<CCallLogItem*> m_callLog;
  CJyxArray<CAppointment*> m_appointments;

 private:
  bool m_outOfMemory = false;
  uint32_t m_unreadable = 0;
};
