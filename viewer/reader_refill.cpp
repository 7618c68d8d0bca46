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
bool RefillPim(const CEdbVol& volume, CPimReader& reader, SVolumeProblems& problems) {
  using Loader = bool (CPimReader::*)(const CEdbVol&);
  for (const Loader load : {&CPimReader::LoadSpeedDial, &CPimReader::LoadContacts, &CPimReader::LoadTasks,
                            &CPimReader::LoadCallLog, &CPimReader::LoadAppointments}) {
    if (!(reader.*load)(volume) && reader.IsOutOfMemory()) return false;
    problems.unreadablePimRecords += reader.GetUnreadableRecordCount();
    problems.unreadablePimParts += reader.GetUnreadablePageCount();
  }
  // A damaged catalog may have taken a whole table, or its columns, with it.
  problems.unreadablePimParts += volume.GetUnreadableCatalogCount();
  return true;
}

// The texts of one volume's paragraph, by string id.
struct SVolumeTexts {
  uint32_t unreadableId;  // the volume does not open
  uint32_t memoryId;      // memory ran out while it was read
  uint32_t incompleteId;  // the device could not read it
  uint32_t recordsId;     // "%u" records could not be read
  uint32_t partsId;       // parts whose records cannot be counted (0: no such damage)
  uint32_t partsAlsoId;   // the same, after the record count
};

// The paragraph of one volume; empty when it has nothing to tell.
CString DescribeVolume(EVolumeLoad load, uint32_t unreadable, uint32_t parts, const SVolumeTexts& texts) {
  if (load == EVolumeLoad::Unreadable) return LoadLocalizedString(texts.unreadableId);
  if (load == EVolumeLoad::OutOfMemory) return LoadLocalizedString(texts.memoryId);
  if (load == EVolumeLoad::Incomplete) return LoadLocalizedString(texts.incompleteId);
  CString text;
  if (unreadable > 0) text.Format(LoadLocalizedString(texts.recordsId).GetString(), unsigned(unreadable));
  if (parts == 0 || texts.partsId == 0) return text;
  if (text.IsEmpty()) return LoadLocalizedString(texts.partsId);
  text.Append(u" ");
  text.Append(LoadLocalizedString(texts.partsAlsoId));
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
  problems.unreadRegistryValues = document.registryLoad.valuesNotRead;
  problems.backupPartUnreadable = document.registryLoad.streamDamaged;
  // The repaired-items folder is named when the messages are placed.
  smsReader.SetRepairedItemsName(LoadLocalizedString(IDS_REPAIRED_ITEMS));
  if (messages) {
    if (!RefillMessages(document.cedbVolume, smsReader)) return false;
    problems.unreadableMessageRecords = smsReader.GetUnreadableRecordCount();
  }
  return !pim || RefillPim(document.edbVolume, pimReader, problems);
}

CString DescribeVolumeProblems(const SVolumeProblems& problems) {
  // A message volume that opens has been read whole (its reader refuses
  // any damage but that of single records).
  const SVolumeTexts messages{IDS_SMS_VOLUME_UNREADABLE,
                              IDS_SMS_VOLUME_NO_MEMORY,
                              IDS_SMS_VOLUME_INCOMPLETE,
                              IDS_SMS_RECORDS_UNREADABLE,
                              0,
                              0};
  const SVolumeTexts pim{IDS_PIM_VOLUME_UNREADABLE,  IDS_PIM_VOLUME_NO_MEMORY, IDS_PIM_VOLUME_INCOMPLETE,
                         IDS_PIM_RECORDS_UNREADABLE, IDS_PIM_PART_UNREADABLE,  IDS_PIM_PART_ALSO_UNREADABLE};
  // The registry is always there once the backup opens.
  const SVolumeTexts registry{
      0, 0, 0, IDS_REGISTRY_VALUES_UNREAD, IDS_BACKUP_PART_UNREADABLE, IDS_BACKUP_PART_ALSO_UNREADABLE};
  CString text;
  for (const CString& part :
       {DescribeVolume(problems.messagesLoad, problems.unreadableMessageRecords, 0, messages),
        DescribeVolume(problems.pimLoad, problems.unreadablePimRecords, problems.unreadablePimParts, pim),
        DescribeVolume(EVolumeLoad::Loaded, problems.unreadRegistryValues,
                       problems.backupPartUnreadable ? 1 : 0, registry)}) {
    if (part.IsEmpty()) continue;
    if (!text.IsEmpty()) text.Append(u"\n\n");
    text.Append(part);
  }
  return text;
}
