#include "viewer/reader_refill.h"

#include "foundation/sys/localized_string.h"
#include "resources/viewer/strings.h"

namespace {

bool RefillMessages(const CCeDbVol& volume, CSmsReader& reader) {
  const uint32_t account = reader.FindSmsFolderId(volume);
  const bool loaded = account == 0 ? !reader.IsOutOfMemory()
                                   : reader.LoadFolders(volume, account) && reader.LinkFolders() &&
                                         reader.LoadMessages(volume, account);
  // Without "pmailMsgs" the folders still show, without messages.
  return loaded || !reader.IsOutOfMemory();
}

// A table without a record it got no memory for would look whole.
bool RefillPim(const CEdbVol& volume, CPimReader& reader, uint32_t& unreadable) {
  using Loader = bool (CPimReader::*)(const CEdbVol&);
  for (const Loader load : {&CPimReader::LoadSpeedDial, &CPimReader::LoadContacts, &CPimReader::LoadTasks,
                            &CPimReader::LoadCallLog, &CPimReader::LoadAppointments}) {
    if (!(reader.*load)(volume) && reader.IsOutOfMemory()) return false;
    unreadable += reader.GetUnreadableRecordCount();
  }
  return true;
}

// The paragraph of one volume; empty when it has nothing to tell.
CString DescribeVolume(EVolumeLoad load, uint32_t unreadable, uint32_t unreadableId, uint32_t incompleteId,
                       uint32_t recordsId) {
  if (load == EVolumeLoad::Unreadable) return LoadLocalizedString(unreadableId);
  if (load == EVolumeLoad::Incomplete) return LoadLocalizedString(incompleteId);
  CString text;
  if (unreadable > 0) text.Format(LoadLocalizedString(recordsId).GetString(), unsigned(unreadable));
  return text;
}

}  // namespace

bool RefillReaders(const CFileInfoCore& document, bool messages, bool pim, CSmsReader& smsReader,
                   CPimReader& pimReader, SVolumeProblems& problems) {
  smsReader.ClearMessages();
  smsReader.ClearFolders();
  pimReader.ClearAll();
  problems = SVolumeProblems();
  problems.messagesLoad = document.cedbLoad;
  problems.pimLoad = document.edbLoad;
  // The repaired-items folder is named when the messages are placed.
  smsReader.SetRepairedItemsName(LoadLocalizedString(IDS_REPAIRED_ITEMS));
  if (messages) {
    if (!RefillMessages(document.cedbVolume, smsReader)) return false;
    problems.unreadableMessageRecords = smsReader.GetUnreadableRecordCount();
  }
  return !pim || RefillPim(document.edbVolume, pimReader, problems.unreadablePimRecords);
}

CString DescribeVolumeProblems(const SVolumeProblems& problems) {
  CString text;
  for (const CString& part :
       {DescribeVolume(problems.messagesLoad, problems.unreadableMessageRecords, IDS_SMS_VOLUME_UNREADABLE,
                       IDS_SMS_VOLUME_INCOMPLETE, IDS_SMS_RECORDS_UNREADABLE),
        DescribeVolume(problems.pimLoad, problems.unreadablePimRecords, IDS_PIM_VOLUME_UNREADABLE,
                       IDS_PIM_VOLUME_INCOMPLETE, IDS_PIM_RECORDS_UNREADABLE)}) {
    if (part.IsEmpty()) continue;
    if (!text.IsEmpty()) text.Append(u"\n\n");
    text.Append(part);
  }
  return text;
}
