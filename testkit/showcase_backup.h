#pragma once
// The backup that tools/viewer shows a newcomer: what a handheld's owner
// would find in a real one. Documents, pictures and notes in folders of the
// device, registry settings, a comment, and in its database volumes text
// messages in the usual folders, contacts, a calendar, tasks, calls and
// speed dials, all with believable content. Tests use testkit/
// sample_backup.h instead, whose content is made to show edge cases.

#include <cstdint>
#include <vector>

namespace testkit {

// The whole backup file.
std::vector<uint8_t> BuildShowcaseBackup();

}  // namespace testkit
