/*
 * Formats an identifier as braced, zero-padded upper-case hexadecimal: a Data1 of 0x1A gives
 * 0000001A, and Data4 is split after its second byte.
 */
#include "sync/device_info.h"

CString GuidToString(const SJyxGuid& guid) {
  CString text;
  text.Format(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1), unsigned(guid.Data2),
              unsigned(guid.Data3), unsigned(guid.Data4[0]), unsigned(guid.Data4[1]), unsigned(guid.Data4[2]),
              unsigned(guid.Data4[3]), unsigned(guid.Data4[4]), unsigned(guid.Data4[5]), unsigned(guid.Data4[6]),
              unsigned(guid.Data4[7]));
  return text;
}
