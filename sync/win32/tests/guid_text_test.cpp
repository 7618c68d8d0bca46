// Our GUID text against the system's StringFromCLSID, as an independent
// writer of the same form.

#include <gtest/gtest.h>

#include <objbase.h>

#include "foundation/sys/win32/wide.h"
#include "sync/device_info.h"
#include "sync/win32/rapi_session.h"

// Converts three system GUIDs, all zeros, mixed digits and all ones, to the program's own type,
// compares its text with the system's, then converts back so that a lost or swapped field shows.
TEST(GuidTextWin32Test, SameAsStringFromCLSID) {
  const GUID guids[] = {
      {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0xA1B2C3D4, 0x0E0F, 0x4000, {0x80, 0x0a, 0xbc, 0xde, 0xf0, 0x12, 0x34, 0x56}},
      {0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const GUID& guid : guids) {
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(guid, &text), S_OK);
    EXPECT_EQ(GuidToString(ToJyxGuid(guid)), CString(U(text)));
    // 32 hex digits, four hyphens and two braces make 38.
    EXPECT_EQ(GuidToString(ToJyxGuid(guid)).GetLength(), 38);
    CoTaskMemFree(text);
    EXPECT_TRUE(IsEqualGUID(ToSystemGuid(ToJyxGuid(guid)), guid));
  }
}
