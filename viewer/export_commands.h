#pragma once
// The one table of the main window's eight export commands: what each takes
// (one selected row, all entries of a kind, or the messages of the selected
// folder), where it asks to write (the Save dialog with its filter, title and
// default extension, or the folder browser), which exporter writes, and the
// message a failure shows. The Win32 shell collects the items and asks for
// the target; the document runs the writer as a job behind the wait dialog
// (CFileInfoCore::MakeExportJob); everything else is here.

#include <cstdint>

#include "content/pim/pim_reader.h"
#include "content/pim/sms_reader.h"
#include "foundation/array.h"
#include "foundation/string.h"
#include "foundation/sys/sync.h"

// What an export command takes.
enum class EExportSource {
  SelectedContact,      // the contact of the selected row in the contacts list
  AllContacts,          // every contact
  SelectedMessage,      // the message of the selected row in the messages list
  FolderMessages,       // the messages of the text-message folder selected in the tree
  SelectedAppointment,  // the appointment of the selected row in the appointments list
  AllAppointments,      // every appointment
};

// The items a command exports; only the members of its source are set. The
// entries stay owned by the readers.
struct SExportItems {
  const CPimReader::CContact* contact = nullptr;
  CJyxArray<CPimReader::CContact*> contacts;
  const CSmsReader::CSmsMsg* message = nullptr;
  CJyxArray<CSmsReader::CSmsMsg*> messages;
  const CPimReader::CAppointment* appointment = nullptr;
  CJyxArray<CPimReader::CAppointment*> appointments;
};

struct SExportCommand {
  uint32_t command;  // ID_EXPORT_*
  EExportSource source;
  // The folder browser; else the Save dialog with these texts and extension.
  bool toFolder;
  uint32_t filterId;
  uint32_t titleId;
  const char16_t* extension;
  // Writes the items to target (the chosen file or folder); false on any
  // failure, and once stop (may be null) is set: the writer looks at it
  // between items.
  bool (*write)(const SExportItems& items, const CString& target, const CJyxEvent* stop);
  uint32_t failedId;  // the message shown when write fails
};

// The export command with that id, or null for any other command.
const SExportCommand* FindExportCommand(uint32_t command);
