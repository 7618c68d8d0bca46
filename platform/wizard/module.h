#pragma once
// The module object of the wizard framework: the program's instance and the
// instance its resources (dialogs, strings, icons, FILE resources) come from.
// Every window of the framework takes its templates from the resource
// instance, so a test can point it at a resource-only library.
//
// One per process (GetModule). Init and Term run on the user-interface
// thread at start-up and shut-down; the getters may be called from any
// thread in between.

#include <windows.h>

#include <string>

namespace wizard {

class CModule {
 public:
  CModule() = default;
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;

  // Stores instance as the module and resource instance. False (nothing
  // changed) for a null instance or when the module is initialised already.
  bool Init(HINSTANCE instance);
  // Forgets both instances; Init may run again afterwards.
  void Term();
  bool IsInitialized() const { return m_moduleInstance != nullptr; }

  // The program's instance, or the .exe's module before Init.
  HINSTANCE GetModuleInstance() const;
  // Where resources are looked up: the instance given to
  // SetResourceInstance, else the module instance.
  HINSTANCE GetResourceInstance() const;
  // Makes resources come from instance (null: from the module again) and
  // returns the previous resource instance. The module keeps no reference:
  // the caller keeps a loaded library alive while it is in use.
  HINSTANCE SetResourceInstance(HINSTANCE instance);

  // The string-table text of id from the resource instance, untranslated;
  // empty for a missing id.
  std::wstring LoadString(UINT id) const;

 private:
  HINSTANCE m_moduleInstance = nullptr;
  HINSTANCE m_resourceInstance = nullptr;
};

// The process's module object.
CModule& GetModule();

}  // namespace wizard
