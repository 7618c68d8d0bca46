#pragma once
// A device host with its hub in a temporary folder for each test, and a
// control client talking to it over loopback.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/sys/temp.h"
#include "platform/rapi/sim/sim_device.h"
#include "platform/rapi/sim/sim_hub.h"
#include "platform/rapi/wire/wire_client.h"
#include "platform/rapi/wire/wire_host.h"

class WireTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(JyxCreateTempFolder(m_temp));
    m_hub = std::make_unique<CSimHub>();
    m_host = std::make_unique<CWireHost>(*m_hub, m_temp + u"\\devices");
    std::string text;
    ASSERT_TRUE(m_host->Start(&text));
    ASSERT_TRUE(ParseWireAddress(text, &m_address)) << text;
    ASSERT_TRUE(m_control.Open(m_address));
  }

  void TearDown() override {
    m_host.reset();
    m_hub.reset();
    if (!m_temp.empty()) JyxRemoveTree(m_temp.c_str());
  }

  // Runs a command over the control channel and expects "ok".
  std::vector<std::string> Control(const std::string& command) {
    std::vector<std::string> data;
    std::string error;
    EXPECT_TRUE(m_control.Run(command, &data, &error)) << command << ": " << error;
    return data;
  }

  // The error a command answers with (empty when it succeeded).
  std::string ControlError(const std::string& command) {
    std::vector<std::string> data;
    std::string error;
    return m_control.Run(command, &data, &error) ? std::string() : error;
  }

  std::shared_ptr<CSimDevice> Device(const std::string& key) {
    uint32_t id = 0;
    return m_hub->Find(key, &id);
  }

  std::u16string m_temp;
  std::unique_ptr<CSimHub> m_hub;
  std::unique_ptr<CWireHost> m_host;
  SWireAddress m_address;
  CWireControlClient m_control;
};
