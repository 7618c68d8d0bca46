// The export command table.

#include "viewer/export_commands.h"

#include "content/export/msg_export.h"
#include "content/export/pim_export.h"
#include "resources/viewer/resource.h"
#include "resources/viewer/strings.h"

namespace {

// Each row fills the fields of SExportCommand by position, so a new field or a changed order there
// must be carried into every row. A folder row holds 0, 0 and nullptr where a Save dialog row has
// its filter, title and extension. The writers are lambdas without captures, since only those
// convert to the plain function pointer of write; what a writer needs must come through its
// arguments.
const SExportCommand kExportCommands[] = {
    {ID_EXPORT_CONTACT_VCARD, EExportSource::SelectedContact, false, IDS_FILTER_VCARD,
     IDS_EXPORT_CONTACT_TITLE, u"vcf",
     [](const SExportItems& i, const CString& t, const CJyxEvent*) {
       // Needs contact to be set, as it is dereferenced here. With a single entry there is no
       // point between items to stop at, so the event stays unnamed.
       return ExportContactToVCard(*i.contact, t);
     },
     IDS_EXPORT_CONTACT_FAILED},
    {ID_EXPORT_CONTACTS_VCARDS, EExportSource::AllContacts, true, 0, 0, nullptr,
     [](const SExportItems& i, const CString& t, const CJyxEvent* s) {
       return ExportContactsToVCards(i.contacts, t, s);
     },
     IDS_EXPORT_CONTACTS_ERRORS},
    {ID_EXPORT_CONTACTS_CSV, EExportSource::AllContacts, false, IDS_FILTER_CSV, IDS_EXPORT_CONTACTS_TITLE,
     u"csv",
     [](const SExportItems& i, const CString& t, const CJyxEvent* s) {
       return ExportContactsToCsv(i.contacts, t, s);
     },
     IDS_EXPORT_CONTACTS_FAILED},
    {ID_EXPORT_SMS_EML, EExportSource::SelectedMessage, false, IDS_FILTER_EML, IDS_EXPORT_SMS_TITLE, u"eml",
     [](const SExportItems& i, const CString& t, const CJyxEvent*) { return ExportSmsToEml(i.message, t); },
     IDS_EXPORT_SMS_FAILED},
    {ID_EXPORT_SMS_EMLS, EExportSource::FolderMessages, true, 0, 0, nullptr,
     [](const SExportItems& i, const CString& t, const CJyxEvent* s) {
       return ExportSmsFolderToEml(i.messages, t, s);
     },
     IDS_EXPORT_SMS_ERRORS},
    {ID_EXPORT_SMS_CSV, EExportSource::FolderMessages, false, IDS_FILTER_CSV, IDS_EXPORT_SMS_TITLE, u"csv",
     [](const SExportItems& i, const CString& t, const CJyxEvent* s) {
       return ExportSmsToCsv(i.messages, t, s);
     },
     IDS_EXPORT_SMSES_FAILED},
    {ID_EXPORT_APPOINTMENT_ICALENDAR, EExportSource::SelectedAppointment, false, IDS_FILTER_ICALENDAR,
     IDS_EXPORT_APPT_TITLE, u"ics",
     [](const SExportItems& i, const CString& t, const CJyxEvent*) {
       return ExportAppointmentToICalendar(i.appointment, t);
     },
     IDS_EXPORT_APPT_FAILED},
    {ID_EXPORT_APPOINTMENTS_ICALENDAR, EExportSource::AllAppointments, true, 0, 0, nullptr,
     [](const SExportItems& i, const CString& t, const CJyxEvent* s) {
       return ExportAppointmentsToICalendar(i.appointments, t, s);
     },
     IDS_EXPORT_APPTS_ERRORS},
};

}  // namespace

// Compares the ids row by row; the result points into the constant table, so it stays valid and is
// not to be freed.
const SExportCommand* FindExportCommand(uint32_t command) {
  for (const SExportCommand& c : kExportCommands)
    if (c.command == command) return &c;
  // ID_TREE_EXPORT, for one, has no row and ends here.
  return nullptr;
}
