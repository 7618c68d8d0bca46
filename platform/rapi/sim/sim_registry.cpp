/*
 * Keeps a registry tree in memory: four fixed root keys that own their subkeys, and a table of
 * open handles that point into the tree. Callers with a handle go through KeyOf, while fixtures
 * and device programs can name a root and a path and need no handle. Both ways meet in Lookup,
 * which only finds keys, and Make, which adds those that are absent. Nothing here takes a lock;
 * the device programs call in with the device's lock held.
 */
#include "platform/rapi/sim/sim_registry.h"

#include <algorithm>
#include <cstring>

#include "platform/rapi/sim/sim_names.h"

// Low byte first, then two zero bytes as the terminator: "Hi" becomes 48 00 69 00 00 00.
std::string SimRegTextBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes + std::string(2, '\0');
}

std::string SimRegDwordBytes(uint32_t value) {
  std::string bytes;
  // Lowest byte first: 0x104 becomes 04 01 00 00.
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

// The root handles are consecutive numbers, so a root's index is its distance from
// kSimHkeyClassesRoot. Roots have no parent, which is where KeyPath stops.
CSimRegistry::CSimRegistry(CSimHandleSource& handles) : m_handles(handles) {
  for (uint32_t i = 0; i < 4; ++i) {
    m_roots[i] = std::make_unique<SKey>();
    m_roots[i]->root = kSimHkeyClassesRoot + i;
  }
}

CSimRegistry::~CSimRegistry() = default;

CSimRegistry::SKey* CSimRegistry::RootKey(uint32_t root) const {
  if (root < kSimHkeyClassesRoot || root > kSimHkeyUsers) return nullptr;
  return m_roots[root - kSimHkeyClassesRoot].get();
}

// Root handles are valid without being opened, so they are tried before the table. Null means that
// the handle is not open.
CSimRegistry::SKey* CSimRegistry::KeyOf(uint32_t handle) const {
  if (SKey* root = RootKey(handle)) return root;
  auto it = m_open.find(handle);
  return it == m_open.end() ? nullptr : it->second.key;
}

namespace {

// The key names of a path; false for a leading or doubled backslash.
bool SplitKeyPath(std::u16string_view subKey, std::vector<std::u16string_view>& names) {
  names.clear();
  // One trailing backslash is allowed: "A\B\" gives "A" and "B". A second one leaves an empty name
  // behind and fails below.
  if (!subKey.empty() && subKey.back() == u'\\') subKey.remove_suffix(1);
  if (subKey.empty()) return true;
  size_t start = 0;
  while (true) {
    // Without a further backslash find returns npos, which min turns into the end of the path.
    const size_t end = std::min(subKey.find(u'\\', start), subKey.size());
    if (end == start) return false;
    names.push_back(subKey.substr(start, end - start));
    if (end == subKey.size()) return true;
    start = end + 1;
  }
}

}  // namespace

CSimRegistry::SKey* CSimRegistry::Child(const SKey* key, std::u16string_view name) {
  for (const auto& child : key->children) {
    if (DeviceNamesEqual(child->name, name)) return child.get();
  }
  return nullptr;
}

// An empty path finds the starting key itself. On failure *found is not written.
uint32_t CSimRegistry::Lookup(SKey* from, std::u16string_view subKey, SKey** found) const {
  std::vector<std::u16string_view> names;
  if (!SplitKeyPath(subKey, names)) return kSimErrBadPathname;
  SKey* key = from;
  for (std::u16string_view name : names) {
    if (!(key = Child(key, name))) return kSimErrFileNotFound;
  }
  *found = key;
  return kSimOk;
}

uint32_t CSimRegistry::Make(SKey* from, std::u16string_view subKey, SKey** found, bool* created) {
  std::vector<std::u16string_view> names;
  // The whole path is checked before the first key is made, so a malformed one leaves the tree
  // unchanged.
  if (!SplitKeyPath(subKey, names)) return kSimErrBadPathname;
  *created = false;
  SKey* key = from;
  for (std::u16string_view name : names) {
    SKey* next = Child(key, name);
    if (!next) {
      auto child = std::make_unique<SKey>();
      child->name = std::u16string(name);
      child->parent = key;
      child->root = key->root;
      // The key lives behind a unique_ptr, so its address, held by its subkeys and by open
      // handles, survives when the list of children grows.
      key->children.push_back(std::move(child));
      next = key->children.back().get();
      *created = true;
    }
    key = next;
  }
  *found = key;
  return kSimOk;
}

CSimRegistry::SValue* CSimRegistry::FindValue(SKey* key, std::u16string_view name) {
  for (SValue& value : key->values) {
    if (DeviceNamesEqual(value.name, name)) return &value;
  }
  return nullptr;
}

// Each call gives a handle of its own, even for a key that is already open. The table holds a
// plain pointer, so a key must live as long as any handle to it.
uint32_t CSimRegistry::NewHandle(SKey* key, uint32_t owner, uint32_t* result) {
  *result = m_handles.Next();
  m_open[*result] = SOpenKey{key, owner};
  return kSimOk;
}

uint32_t CSimRegistry::OpenKey(uint32_t key, std::u16string_view subKey, uint32_t owner, uint32_t* result) {
  *result = 0;
  SKey* from = KeyOf(key);
  if (!from) return kSimErrInvalidHandle;
  SKey* found = nullptr;
  if (const uint32_t error = Lookup(from, subKey, &found)) return error;
  return NewHandle(found, owner, result);
}

uint32_t CSimRegistry::CreateKey(uint32_t key, std::u16string_view subKey, uint32_t owner, uint32_t* result,
                                 uint32_t* disposition) {
  *result = 0;
  SKey* from = KeyOf(key);
  if (!from) return kSimErrInvalidHandle;
  SKey* found = nullptr;
  bool created = false;
  // Set when at least one key along the path was new, not just the last.
  if (const uint32_t error = Make(from, subKey, &found, &created)) return error;
  if (disposition) *disposition = created ? kSimRegCreatedNewKey : kSimRegOpenedExistingKey;
  return NewHandle(found, owner, result);
}

// A null size only asks whether the value exists and what type it has; null data asks for its size
// as well. A buffer that is too small gets no bytes, but the needed size: 2 bytes of room for a
// 4-byte number give kSimErrMoreData and *size = 4.
uint32_t CSimRegistry::QueryValue(uint32_t key, std::u16string_view name, uint32_t* type, uint8_t* data,
                                  uint32_t* size) {
  SKey* found = KeyOf(key);
  if (!found) return kSimErrInvalidHandle;
  if (data && !size) return kSimErrInvalidParameter;
  const SValue* value = FindValue(found, name);
  if (!value) return kSimErrFileNotFound;
  if (type) *type = value->type;
  const uint32_t needed = static_cast<uint32_t>(value->bytes.size());
  if (!size) return kSimOk;
  // The caller's room must be read before *size is overwritten with the needed size.
  const uint32_t room = *size;
  *size = needed;
  if (!data) return kSimOk;
  if (room < needed) return kSimErrMoreData;
  if (needed) std::memcpy(data, value->bytes.data(), needed);
  return kSimOk;
}

uint32_t CSimRegistry::SetValue(uint32_t key, std::u16string_view name, uint32_t type, const uint8_t* data,
                                uint32_t size) {
  SKey* found = KeyOf(key);
  if (!found) return kSimErrInvalidHandle;
  // Null data is accepted with size 0 and stores an empty value.
  if ((!data && size) || size > kSimMaxRegistryValue) return kSimErrInvalidParameter;
  std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
  if (SValue* value = FindValue(found, name)) {
    // Overwriting keeps the name in the spelling it was first stored with.
    value->type = type;
    value->bytes = std::move(bytes);
  } else {
    found->values.push_back(SValue{std::u16string(name), type, std::move(bytes)});
  }
  return kSimOk;
}

uint32_t CSimRegistry::DeleteValue(uint32_t key, std::u16string_view name) {
  SKey* found = KeyOf(key);
  if (!found) return kSimErrInvalidHandle;
  for (auto it = found->values.begin(); it != found->values.end(); ++it) {
    if (DeviceNamesEqual(it->name, name)) {
      found->values.erase(it);
      return kSimOk;
    }
  }
  return kSimErrFileNotFound;
}

uint32_t CSimRegistry::CloseKey(uint32_t key) {
  // Closing a root succeeds without effect, and the root stays usable.
  if (RootKey(key)) return kSimOk;
  return m_open.erase(key) ? kSimOk : kSimErrInvalidHandle;
}

void CSimRegistry::CloseOwned(uint32_t owner) {
  for (auto it = m_open.begin(); it != m_open.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    it = it->second.owner == owner ? m_open.erase(it) : std::next(it);
  }
}

bool CSimRegistry::KeyPath(uint32_t key, uint32_t* root, std::u16string* path) const {
  const SKey* found = KeyOf(key);
  if (!found) return false;
  *root = found->root;
  path->clear();
  // Climbs from the key to its root and puts each name in front: "Velmora" first, then
  // "SOFTWARE\Velmora". A root itself gives an empty path.
  for (const SKey* k = found; k->parent; k = k->parent) {
    path->insert(0, path->empty() ? k->name : k->name + u"\\");
  }
  return true;
}

bool CSimRegistry::PutKey(uint32_t root, std::u16string_view path) {
  SKey* from = RootKey(root);
  SKey* found = nullptr;
  bool created = false;
  return from && Make(from, path, &found, &created) == kSimOk;
}

// Makes the missing keys of the path on the way. Unlike SetValue it applies no size limit. False
// means that root is not one of the four or the path is malformed.
bool CSimRegistry::PutValue(uint32_t root, std::u16string_view path, std::u16string_view name, uint32_t type,
                            const std::string& bytes) {
  SKey* from = RootKey(root);
  SKey* found = nullptr;
  bool created = false;
  if (!from || Make(from, path, &found, &created) != kSimOk) return false;
  if (SValue* value = FindValue(found, name)) {
    value->type = type;
    value->bytes = bytes;
  } else {
    found->values.push_back(SValue{std::u16string(name), type, bytes});
  }
  return true;
}

// Uses Lookup, so asking for an absent key does not create it. The outputs are written only on
// success, and either may be null.
bool CSimRegistry::GetValue(uint32_t root, std::u16string_view path, std::u16string_view name, uint32_t* type,
                            std::string* bytes) const {
  SKey* from = RootKey(root);
  SKey* found = nullptr;
  if (!from || Lookup(from, path, &found) != kSimOk) return false;
  const SValue* value = FindValue(found, name);
  if (!value) return false;
  if (type) *type = value->type;
  if (bytes) *bytes = value->bytes;
  return true;
}

bool CSimRegistry::HasKey(uint32_t root, std::u16string_view path) const {
  SKey* from = RootKey(root);
  SKey* found = nullptr;
  return from && Lookup(from, path, &found) == kSimOk;
}
