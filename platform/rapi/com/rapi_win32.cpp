/*
 * Turns the wire address held in an environment variable from wide to narrow text and leaves its
 * format to ParseWireAddress.
 */
#include "platform/rapi/com/rapi_win32.h"

#include <string>

bool ReadRapiAddress(SWireAddress* address) {
  std::wstring name;
  for (const char* c = kWireAddressVariable; *c; ++c) name += static_cast<wchar_t>(*c);
  wchar_t value[512];
  const DWORD length = GetEnvironmentVariableW(name.c_str(), value, 512);
  // A value of 511 characters still fits; for longer ones GetEnvironmentVariableW returns the size
  // it needs.
  if (length == 0 || length >= 512) return false;
  std::string text;
  for (DWORD i = 0; i < length; ++i) {
    if (value[i] > 0x7E) return false;
    text += static_cast<char>(value[i]);
  }
  return ParseWireAddress(text, address);
}
