#pragma once
// The refill of the text-message and PIM readers from the document's
// database volumes after every open, and what the user is told when a volume
// is damaged or missing: the backup still opens, but a missing "PIM Data"
// node or fewer contacts must not pass for data that was never backed up.
//
// User-interface thread, while no job runs (the readers and the document
// are read there only).

#include <cstdint>

#include "content/pim/pim_reader.h"
#include "content/pim/sms_reader.h"
#include "foundation/string.h"
#include "viewer/document_core.h"

// What an open could not show of the two volumes and of the registry.
struct SVolumeProblems {
  EVolumeLoad messagesLoad = EVolumeLoad::None;  // "cemail.vol"
  EVolumeLoad pimLoad = EVolumeLoad::None;       // "pim.vol"
  uint32_t unreadableMessageRecords = 0;         // left out by the message reader
  uint32_t unreadablePimRecords = 0;             // left out by the five PIM loaders
  // Parts of "pim.vol" left out whose records cannot be counted: data pages
  // of the five tables and catalog pages and records that could not be read.
  uint32_t unreadablePimParts = 0;
  // Registry values the item index names that could not be read where it
  // puts them (the document's registryLoad).
  uint32_t unreadRegistryValues = 0;
  // A volume stream walked for the registry held a record that could not be
  // read: the keys, values and files from there on are missing.
  bool backupPartUnreadable = false;
};

// Empties both readers, then fills the message reader from the document's
// CEDB volume when messages is set and the PIM reader from its EDB volume
// when pim is set. A volume without the databases simply gives no messages
// or entries. problems gets the document's load results (volumes and
// registry) and the records and parts the readers could not read. False when a reader ran out of
// memory (it would show a tree with folders, messages or entries missing):
// the caller fails the open.
bool RefillReaders(const CFileInfoCore& document, bool messages, bool pim, CSmsReader& smsReader,
                   CPimReader& pimReader, SVolumeProblems& problems);

// The warning for problems: one paragraph per volume that is damaged, not in
// the backup, or has records or parts that could not be read, and one for a
// registry with values that could not be read or a backup part of which
// could not be read; empty when there is nothing to tell.
CString DescribeVolumeProblems(const SVolumeProblems& problems);
