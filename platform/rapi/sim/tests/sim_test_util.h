#pragma once
// A simulated device in a temporary folder for each test, and small readers
// of what the device holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_script.h"
#include "platform/rapi/sim/sim_session.h"

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(JyxCreateTempFolder(m_temp));
    std::string error;
    m_device = CSimDevice::Create(DeviceFolder(), &error);
    ASSERT_TRUE(m_device) << error;
  }

  void TearDown() override {
    m_device.reset();
    if (!m_temp.empty()) JyxRemoveTree(m_temp.c_str());
  }

  // The host folder of the device's files, inside the test's folder.
  std::u16string DeviceFolder() const { return m_temp + u"\\device"; }

  void Fixture(const char* text) {
    std::string error;
    ASSERT_TRUE(RunSimScript(*m_device, text, &error)) << error;
  }

  // An initialised session.
  std::unique_ptr<CSimSession> Session() {
    auto session = m_device->CreateSession();
    EXPECT_TRUE(session);
    if (session) {
      EXPECT_EQ(session->CeRapiInit(), kSimHrOk);
    }
    return session;
  }

  std::string Content(const char16_t* path) {
    std::string content;
    EXPECT_EQ(m_device->ReadFileContent(path, &content), kSimOk);
    return content;
  }

  // The names a pattern lists, in order.
  static std::vector<std::string> List(CSimSession& session, const char16_t* pattern) {
    std::vector<std::string> names;
    SSimFindData entry;
    const uint32_t handle = session.CeFindFirstFile(pattern, &entry);
    if (handle == kSimInvalidValue) return names;
    do {
      names.push_back(JyxUtf16ToUtf8(entry.name));
    } while (session.CeFindNextFile(handle, &entry));
    EXPECT_EQ(session.CeGetLastError(), kSimErrNoMoreFiles);
    session.CeFindClose(handle);
    return names;
  }

  // The last call of this operation in the log, formatted; empty if none.
  std::string LastCall(const char* op) const {
    std::string line;
    for (const SSimCall& call : m_device->Calls()) {
      if (call.op == op) line = FormatSimCall(call);
    }
    return line;
  }

  std::u16string m_temp;
  std::shared_ptr<CSimDevice> m_device;
};
