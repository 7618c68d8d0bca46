// qor_rapi_device: a device host for the tools and for programs run by hand.
//
//   qor_rapi_device [--folder DIR] [--device KEY[=FIXTURE]]... [--disconnected KEY]...
//       Serves the devices (each from its fixture file; "dev1" without one)
//       and prints "QOR_RAPI_CONTROL=<address>" as the first line of its
//       output. Their files live in DIR\KEY (DIR: a new temporary folder,
//       removed at the end). Runs until "quit" arrives on the control
//       channel (a host that is killed leaves its temporary folder behind).
//   qor_rapi_device --send ADDRESS COMMAND...
//       Sends each command over the control channel, prints the lines it
//       answers with, and stops at the first error (exit code 1).
//   qor_rapi_device --measure ADDRESS COUNT
//       Prints the mean round trip of COUNT control commands ("ping") and of
//       COUNT session calls (CeGetFileAttributes on the first device).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sys/codepage.h"
#include "foundation/sys/file.h"
#include "foundation/sys/temp.h"
#include "platform/rapi/sim/sim_hub.h"
#include "platform/rapi/wire/wire_client.h"
#include "platform/rapi/wire/wire_host.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: qor_rapi_device [--folder DIR] [--device KEY[=FIXTURE]]... [--disconnected KEY]...\n"
               "       qor_rapi_device --send ADDRESS COMMAND...\n"
               "       qor_rapi_device --measure ADDRESS COUNT\n");
  return 2;
}

int Send(const SWireAddress& address, int count, char** commands) {
  CWireControlClient control;
  if (!control.Open(address)) {
    std::fprintf(stderr, "qor_rapi_device: no host at that address\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> data;
    std::string error;
    const bool ok = control.Run(commands[i], &data, &error);
    for (const std::string& line : data) std::printf("%s\n", line.c_str());
    if (!ok) {
      std::fprintf(stderr, "qor_rapi_device: %s: %s\n", commands[i], error.c_str());
      return 1;
    }
  }
  return 0;
}

double MeanMs(std::chrono::steady_clock::duration total, int count) {
  return std::chrono::duration<double, std::milli>(total).count() / count;
}

int Measure(const SWireAddress& address, int count) {
  CWireControlClient control;
  std::vector<std::string> data;
  std::string error;
  if (count <= 0 || !control.Open(address)) return Usage();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) control.Run("ping", &data, &error);
  std::printf("control command round trip: %.3f ms (mean of %d)\n",
              MeanMs(std::chrono::steady_clock::now() - start, count), count);
  CWireClient client(address);
  const std::vector<uint32_t> devices = client.Enum();
  std::unique_ptr<CWireSession> session = devices.empty() ? nullptr : client.OpenSession(devices.front());
  if (!session || session->CeRapiInit() != kSimHrOk) {
    std::printf("session call round trip: no connected device\n");
    return 0;
  }
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) session->CeGetFileAttributes(u"\\Temp");
  std::printf("session call round trip: %.3f ms (mean of %d)\n",
              MeanMs(std::chrono::steady_clock::now() - start, count), count);
  return 0;
}

std::string ReadFixture(const std::string& path, bool* ok) {
  std::string text;
  CJyxFile file;
  uint64_t size = 0;
  uint32_t done = 0;
  *ok = file.OpenRead(JyxUtf8ToUtf16(path).c_str()) && file.GetSize(&size) && size < (16u << 20);
  if (*ok) {
    text.resize(size);
    *ok = file.Read(text.data(), static_cast<uint32_t>(size), &done) && done == size;
  }
  return text;
}

int Serve(int argc, char** argv) {
  std::u16string folder;
  bool madeFolder = false;
  std::vector<std::pair<std::string, std::string>> devices;  // key, fixture file
  std::vector<std::string> disconnected;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--folder" && i + 1 < argc) {
      folder = JyxUtf8ToUtf16(argv[++i]);
    } else if (arg == "--device" && i + 1 < argc) {
      const std::string spec = argv[++i];
      const size_t equals = spec.find('=');
      devices.emplace_back(spec.substr(0, equals),
                           equals == std::string::npos ? "" : spec.substr(equals + 1));
    } else if (arg == "--disconnected" && i + 1 < argc) {
      disconnected.push_back(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (devices.empty()) devices.emplace_back("dev1", "");
  if (folder.empty() && !(madeFolder = JyxCreateTempFolder(folder))) {
    std::fprintf(stderr, "qor_rapi_device: no temporary folder\n");
    return 1;
  }
  CSimHub hub;
  for (const auto& [key, fixturePath] : devices) {
    bool ok = true;
    const std::string fixture = fixturePath.empty() ? std::string() : ReadFixture(fixturePath, &ok);
    bool connected = true;
    for (const std::string& off : disconnected) connected = connected && off != key;
    std::string error;
    if (!ok || hub.Add(key, folder + u"\\" + JyxUtf8ToUtf16(key), fixture, connected, &error) == 0) {
      std::fprintf(stderr, "qor_rapi_device: device %s: %s\n", key.c_str(),
                   ok ? error.c_str() : "no fixture");
      if (madeFolder) JyxRemoveTree(folder.c_str());
      return 1;
    }
  }
  CWireHost host(hub, folder);
  std::string address;
  if (!host.Start(&address)) return 1;
  std::printf("QOR_RAPI_CONTROL=%s\n", address.c_str());
  std::fflush(stdout);
  while (!host.Control().QuitRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  host.Stop();
  if (madeFolder) JyxRemoveTree(folder.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--send") == 0 || std::strcmp(argv[1], "--measure") == 0)) {
    SWireAddress address;
    if (argc < 4 || !ParseWireAddress(argv[2], &address)) return Usage();
    if (std::strcmp(argv[1], "--send") == 0) return Send(address, argc - 3, argv + 3);
    return Measure(address, std::atoi(argv[3]));
  }
  return Serve(argc, argv);
}
