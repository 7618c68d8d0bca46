// The module object.

#include "platform/wizard/module.h"

namespace wizard {

bool CModule::Init(HINSTANCE instance) {
  if (!instance || m_moduleInstance) return false;
  m_moduleInstance = instance;
  m_resourceInstance = nullptr;
  return true;
}

void CModule::Term() {
  m_moduleInstance = nullptr;
  m_resourceInstance = nullptr;
}

HINSTANCE CModule::GetModuleInstance() const {
  return m_moduleInstance ? m_moduleInstance : GetModuleHandleW(nullptr);
}

HINSTANCE CModule::GetResourceInstance() const {
  return m_resourceInstance ? m_resourceInstance : GetModuleInstance();
}

HINSTANCE CModule::SetResourceInstance(HINSTANCE instance) {
  HINSTANCE previous = GetResourceInstance();
  m_resourceInstance = instance;
  return previous;
}

std::wstring CModule::LoadString(UINT id) const {
  // With a zero length LoadStringW hands out a read-only pointer to the
  // resource text itself (not NUL-terminated) and returns its length.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(GetResourceInstance(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || !text) return std::wstring();
  return std::wstring(text, size_t(length));
}

CModule& GetModule() {
  static CModule module;
  return module;
}

}  // namespace wizard
