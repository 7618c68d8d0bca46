// Text-message reader over a fuzzed CEDB mail volume: account search,
// folders, links, messages; then every folder and message is read and the
// tree under the root is checked to be a proper tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "content/db/cedb_volume.h"
#include "content/pim/sms_reader.h"

namespace {

uint32_t Sum(const CString& text) {
  uint32_t sum = 0;
  const char16_t* units = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) sum += units[i];
  return sum;
}

uint32_t WalkMessages(const CSmsReader& reader) {
  uint32_t sum = 0;
  for (int i = 0; i < reader.m_messages.count; ++i) {
    const CSmsReader::CSmsMsg* m = reader.m_messages.data[i];
    const CString shown = m->GetDisplayText();
    for (int u = 0; u < shown.GetLength(); ++u) {
      if (shown.GetString()[u] < 32) std::abort();  // display text keeps no control characters
    }
    sum += Sum(shown) + Sum(m->GetText()) + Sum(m->GetAddress()) + m->IsOutgoing();
    sum += uint32_t(m->m_sent + m->m_received);
  }
  return sum;
}

// Every folder and its lists; then a walk from the root that must meet no
// folder twice.
uint32_t WalkFolders(CSmsReader& reader) {
  uint32_t sum = 0;
  int placed = 0;
  for (int i = 0; i < reader.m_folders.count; ++i) {
    CSmsReader::CSmsFolder* f = reader.m_folders.data[i];
    placed += f->m_messages.count;
    sum += Sum(f->GetName()) + f->m_id + f->m_parentId;
    for (int m = 0; m < f->m_messages.count; ++m) sum += Sum(f->m_messages.data[m]->GetText());
    for (int c = 0; c < f->m_children.count; ++c) sum += f->m_children.data[c]->m_id;
    if (f->m_id != 0 && reader.FindFolder(f->m_id) == nullptr) std::abort();
  }
  // Every loaded message sits in exactly one folder.
  if (placed != reader.m_messages.count) std::abort();
  if (reader.GetRoot() == nullptr) return sum;
  std::set<const CSmsReader::CSmsFolder*> seen;
  std::vector<const CSmsReader::CSmsFolder*> stack = {reader.GetRoot()};
  while (!stack.empty()) {
    const CSmsReader::CSmsFolder* f = stack.back();
    stack.pop_back();
    if (!seen.insert(f).second) std::abort();
    for (int c = 0; c < f->m_children.count; ++c) stack.push_back(f->m_children.data[c]);
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CCeDbVol volume;
  if (!volume.m_image.SetSize(size)) return 0;
  if (size != 0) std::memcpy(volume.m_image.data, data, size);
  if (!volume.Open()) return 0;
  CSmsReader reader;
  const uint32_t account = reader.FindSmsFolderId(volume);
  if (account == 0) return 0;
  reader.LoadFolders(volume, account);
  reader.LinkFolders();
  reader.LoadMessages(volume, account);
  reader.GetRepairedItemsFolder();
  reader.HasFolders();
  volatile uint32_t sink = WalkMessages(reader) + WalkFolders(reader);
  (void)sink;
  // Reloading over the loaded state, as the viewer does on refresh.
  reader.LoadMessages(volume, account);
  reader.LoadFolders(volume, account);
  reader.LinkFolders();
  return 0;
}
