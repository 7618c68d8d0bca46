#pragma once
// The registry of the simulated device: the four roots HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_USERS (kSimHkey*, the low 32
// bits of the predefined handles), keys found without regard to case, and
// typed values (REG_SZ, REG_DWORD, REG_BINARY or any other type number, kept
// as the bytes that were written).
//
// Key paths are separated by backslashes; a leading or doubled backslash is
// refused with kSimErrBadPathname, one trailing backslash is allowed. Root 0
// and handles that are not open keys give kSimErrInvalidHandle. The calls
// follow the Win32 registry functions and return their error codes. Not
// thread-safe: the device holds its lock around every call.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rapi/sim/sim_types.h"

// The bytes of a REG_SZ value (UTF-16LE with its terminator) and of a
// REG_DWORD value (little-endian).
std::string SimRegTextBytes(std::u16string_view text);
std::string SimRegDwordBytes(uint32_t value);

// The largest value the device keeps; larger writes fail with
// kSimErrInvalidParameter.
inline constexpr uint32_t kSimMaxRegistryValue = 1024 * 1024;

class CSimRegistry {
 public:
  explicit CSimRegistry(CSimHandleSource& handles);
  ~CSimRegistry();
  CSimRegistry(const CSimRegistry&) = delete;
  CSimRegistry& operator=(const CSimRegistry&) = delete;

  // CeRegOpenKeyEx: an empty subKey opens key itself again. owner tags the
  // handle for CloseOwned.
  uint32_t OpenKey(uint32_t key, std::u16string_view subKey, uint32_t owner, uint32_t* result);
  // CeRegCreateKeyEx: makes every missing key on the way; *disposition is
  // kSimRegCreatedNewKey or kSimRegOpenedExistingKey.
  uint32_t CreateKey(uint32_t key, std::u16string_view subKey, uint32_t owner, uint32_t* result,
                     uint32_t* disposition);
  // CeRegQueryValueEx. type may be null. With data null, *size gets the
  // value's size; with data, *size is the room there on entry and the value's
  // size on return, and a room too small gives kSimErrMoreData (data then
  // unchanged). data without size is kSimErrInvalidParameter. An empty name
  // is the key's default value.
  uint32_t QueryValue(uint32_t key, std::u16string_view name, uint32_t* type, uint8_t* data, uint32_t* size);
  uint32_t SetValue(uint32_t key, std::u16string_view name, uint32_t type, const uint8_t* data,
                    uint32_t size);
  uint32_t DeleteValue(uint32_t key, std::u16string_view name);
  // A root closes as success and stays usable.
  uint32_t CloseKey(uint32_t key);
  void CloseOwned(uint32_t owner);
  // The root and path of an open key or a root, for fault rules.
  bool KeyPath(uint32_t key, uint32_t* root, std::u16string* path) const;

  // Fixture and test side, by root and path. A missing key reads as false.
  bool PutKey(uint32_t root, std::u16string_view path);
  bool PutValue(uint32_t root, std::u16string_view path, std::u16string_view name, uint32_t type,
                const std::string& bytes);
  bool GetValue(uint32_t root, std::u16string_view path, std::u16string_view name, uint32_t* type,
                std::string* bytes) const;
  bool HasKey(uint32_t root, std::u16string_view path) const;

 private:
  struct SValue {
    std::u16string name;
    uint32_t type = 0;
    std::string bytes;
  };
  struct SKey {
    std::u16string name;
    SKey* parent = nullptr;
    uint32_t root = 0;
    std::vector<std::unique_ptr<SKey>> children;
    std::vector<SValue> values;
  };
  struct SOpenKey {
    SKey* key = nullptr;
    uint32_t owner = 0;
  };

  SKey* RootKey(uint32_t root) const;
  SKey* KeyOf(uint32_t handle) const;
  static SKey* Child(const SKey* key, std::u16string_view name);
  uint32_t Lookup(SKey* from, std::u16string_view subKey, SKey** found) const;
  uint32_t Make(SKey* from, std::u16string_view subKey, SKey** found, bool* created);
  static SValue* FindValue(SKey* key, std::u16string_view name);
  uint32_t NewHandle(SKey* key, uint32_t owner, uint32_t* result);

  CSimHandleSource& m_handles;
  std::unique_ptr<SKey> m_roots[4];
  std::map<uint32_t, SOpenKey> m_open;
};
