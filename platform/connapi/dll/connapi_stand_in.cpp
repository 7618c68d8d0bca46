// ConnAPI.dll, the stand-in: the library's functions (connapi.h) over the
// simulated phones (sim/conn_sim.h), and the control function that tests
// and fixtures drive them with. At the first call the fixture file named by
// QOR_CONNAPI_FIXTURE (UTF-8 script lines), when set, is run.

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "foundation/sys/codepage.h"
#include "platform/connapi/connapi.h"
#include "platform/connapi/sim/conn_sim.h"

namespace {

// Null becomes the empty text. The cast relies on wchar_t having 16 bits, as it does on Windows.
std::u16string Text(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// The caller owns the copy and must release it with delete[]; the extra element carries the
// terminator.
wchar_t* CopyText(const std::u16string& text) {
  wchar_t* copy = new wchar_t[text.size() + 1];
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return copy;
}

void LoadFixture(CConnSim& sim) {
  wchar_t path[MAX_PATH + 1] = {};
  if (!GetEnvironmentVariableW(L"QOR_CONNAPI_FIXTURE", path, MAX_PATH + 1) || !path[0]) return;
  std::ifstream file(path, std::ios::binary);
  std::string error = "the fixture cannot be read";
  if (file) {
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (sim.RunScript(text, error)) return;
  }
  // A broken fixture leaves the phones it made so far; tests see the rest.
  OutputDebugStringA(("ConnAPI stand-in: " + error + "\n").c_str());
}

// Threads that arrive during the first call wait until the fixture has run. LoadFixture gets the
// simulator as an argument because calling Sim() from inside it would enter call_once again on the
// same flag and hang.
CConnSim& Sim() {
  static CConnSim sim;
  static std::once_flag fixture;
  std::call_once(fixture, [] { LoadFixture(sim); });
  return sim;
}

// Handles are the simulator's numbers in pointer form, not addresses: id 3 travels as pointer
// value 3, and null reads back as 0. Nothing here may dereference them.
uint32_t Id(void* handle) {
  return uint32_t(reinterpret_cast<uintptr_t>(handle));
}

void* Handle(uint32_t id) {
  return reinterpret_cast<void*>(uintptr_t(id));
}

// The registered progress callbacks, by file-system handle.
std::mutex g_callbackMutex;
// Read and changed only under g_callbackMutex. An entry lasts until it is unregistered or its file
// system is closed successfully.
std::map<uint32_t, PFN_CONN_FS_NOTIFY> g_callbacks;

// Returns a copy of the pointer, so the lock is already released when the caller runs the
// callback; a callback may therefore register or unregister without blocking on this mutex.
PFN_CONN_FS_NOTIFY Callback(uint32_t fileSystem) {
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  auto found = g_callbacks.find(fileSystem);
  return found == g_callbacks.end() ? nullptr : found->second;
}

// Folder "C:\p" and name "a.sis" give "C:\p\a.sis"; an empty folder leaves the name as it is. When
// the file cannot be opened, bytes is left untouched.
bool ReadPackage(const std::u16string& folder, const std::u16string& name, std::vector<uint8_t>& bytes) {
  std::u16string path = folder;
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += name;
  std::ifstream file(reinterpret_cast<const wchar_t*>(path.c_str()), std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI DMAPI_Initialize(DWORD version, DWORD*) {
  return Sim().DmInitialize(version);
}

__declspec(dllexport) DWORD WINAPI DMAPI_Terminate(DWORD*) {
  return Sim().DmTerminate();
}

__declspec(dllexport) DWORD WINAPI CONAOpenDM(CONN_DM_HANDLE* handle) {
  if (!handle) return kConnResultInvalidParameter;
  uint32_t id = 0;
  // The id is handed out whatever the result, so a failed open gives a null handle unless the
  // simulator set an id.
  const DWORD result = Sim().OpenDm(id);
  *handle = Handle(id);
  return result;
}

__declspec(dllexport) DWORD WINAPI CONACloseDM(CONN_DM_HANDLE handle) {
  return Sim().CloseDm(Id(handle));
}

__declspec(dllexport) DWORD WINAPI CONAGetDeviceCount(CONN_DM_HANDLE handle, DWORD* count) {
  if (!count) return kConnResultInvalidParameter;
  uint32_t value = 0;
  const DWORD result = Sim().GetDeviceCount(Id(handle), value);
  *count = value;
  return result;
}

__declspec(dllexport) DWORD WINAPI CONAGetDevices(CONN_DM_HANDLE handle, DWORD* count, SConnDevice* devices) {
  // A null array is accepted only together with a count of 0.
  if (!count || (*count && !devices)) return kConnResultInvalidParameter;
  std::vector<SSimPhoneFacts> phones;
  const DWORD result = Sim().GetDevices(Id(handle), *count, phones);
  // A failing call may have filled records (a fault with after=yes); it
  // leaves the count as it was.
  for (size_t i = 0; i < phones.size(); ++i) {
    devices[i] = SConnDevice{};
    devices[i].serialNumber = CopyText(phones[i].serial);
    devices[i].friendlyName = CopyText(phones[i].name);
    devices[i].model = CopyText(phones[i].model);
    devices[i].manufacturer = CopyText(phones[i].manufacturer);
  }
  // With room for 5 and 2 phones filled in, the caller gets 2 back and must pass that number when
  // freeing.
  if (result == kConnResultOk) *count = DWORD(phones.size());
  return result;
}

__declspec(dllexport) DWORD WINAPI CONAFreeDeviceStructure(DWORD count, SConnDevice* devices) {
  if (count && !devices) return kConnResultInvalidParameter;
  // The simulator decides first: when it reports a failure, no text is freed and the caller's
  // records stay usable.
  const DWORD result = Sim().FreeDevices(count);
  if (result != kConnResultOk) return result;
  for (DWORD i = 0; i < count; ++i) {
    // Each pointer is cleared after its delete, so freeing the same record again only deletes
    // null.
    for (wchar_t** text :
         {&devices[i].serialNumber, &devices[i].friendlyName, &devices[i].model, &devices[i].manufacturer}) {
      delete[] * text;
      *text = nullptr;
    }
  }
  return result;
}

__declspec(dllexport) DWORD WINAPI
    CONAGetDeviceInfo(CONN_DM_HANDLE handle, const wchar_t* serialNumber, DWORD infoType, void** info) {
  // The result pointer is cleared before the simulator is asked, so a failing call leaves null
  // rather than a stale record.
  if (!info) return kConnResultInvalidParameter;
  *info = nullptr;
  uint32_t deviceType = 0;
  const DWORD result = Sim().GetDeviceType(Id(handle), Text(serialNumber), infoType, deviceType);
  if (result != kConnResultOk) return result;
  auto* general = new SConnDeviceGeneralInfo{};
  general->size = sizeof(SConnDeviceGeneralInfo);
  general->deviceType = deviceType;
  general->typeName = CopyText(u"Symbian");
  *info = general;
  return result;
}

__declspec(dllexport) DWORD WINAPI CONAFreeDeviceInfoStructure(DWORD infoType, void* info) {
  if (!info) return kConnResultInvalidParameter;
  const DWORD result = Sim().FreeDeviceInfo(infoType);
  if (result != kConnResultOk) return result;
  // The record must come from CONAGetDeviceInfo, which allocates both pieces with new. The name
  // goes first, since its pointer is stored in the record.
  auto* general = static_cast<SConnDeviceGeneralInfo*>(info);
  delete[] general->typeName;
  delete general;
  return result;
}

__declspec(dllexport) DWORD WINAPI FSAPI_Initialize(DWORD version, DWORD*) {
  return Sim().FsInitialize(version);
}

__declspec(dllexport) DWORD WINAPI FSAPI_Terminate(DWORD*) {
  return Sim().FsTerminate();
}

__declspec(dllexport) DWORD WINAPI
    CONAOpenFS(const wchar_t* serialNumber, DWORD* media, CONN_FS_HANDLE* handle, DWORD* deviceId) {
  if (!media || !handle || !deviceId) return kConnResultInvalidParameter;
  // Locals are needed because DWORD is unsigned long, a different type from uint32_t, and cannot
  // bind to the simulator's reference parameters. They are copied back even after a failure.
  uint32_t mediaValue = *media;
  uint32_t id = 0;
  uint32_t number = 0;
  const DWORD result = Sim().OpenFs(Text(serialNumber), mediaValue, id, number);
  *media = mediaValue;
  *handle = Handle(id);
  *deviceId = number;
  return result;
}

__declspec(dllexport) DWORD WINAPI CONACloseFS(CONN_FS_HANDLE handle) {
  // The simulator is called before the mutex is taken. Callback takes the same mutex during an
  // installation, so holding it across simulator calls could deadlock if the simulator has a lock
  // of its own.
  const DWORD result = Sim().CloseFs(Id(handle));
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  if (result == kConnResultOk) g_callbacks.erase(Id(handle));
  return result;
}

__declspec(dllexport) DWORD WINAPI
    CONARegisterFSNotifyCallback(CONN_FS_HANDLE handle, DWORD action, PFN_CONN_FS_NOTIFY notify) {
  // The simulator learns only whether a callback was given; the pointer itself is kept in
  // g_callbacks, and only once the simulator has accepted the call. Registering again replaces the
  // earlier pointer.
  const DWORD result = Sim().RegisterNotify(Id(handle), action, notify != nullptr);
  std::lock_guard<std::mutex> lock(g_callbackMutex);
  if (result == kConnResultOk && action == kConnCallbackRegister) g_callbacks[Id(handle)] = notify;
  if (result == kConnResultOk && action == kConnCallbackUnregister) g_callbacks.erase(Id(handle));
  return result;
}

__declspec(dllexport) DWORD WINAPI
    CONAInstallApplication(CONN_FS_HANDLE handle, DWORD kind, const wchar_t* fileName, DWORD options,
                           const wchar_t* folder, DWORD) {
  SSimInstallRequest request;
  request.fileSystem = Id(handle);
  request.kind = kind;
  request.fileName = Text(fileName);
  request.folder = Text(folder);
  request.options = options;
  // A missing name or unreadable file does not end the call here; it is passed on as packageFound,
  // so the simulator chooses the result.
  request.packageFound =
      !request.fileName.empty() && ReadPackage(request.folder, request.fileName, request.package);
  const std::wstring file(fileName ? fileName : L"");
  // The callback is looked up at each progress report, so unregistering during an installation
  // takes effect at the next one. Without a callback the answer is kConnResultOk, which does not
  // ask for a stop. The captured locals live only until Install returns.
  return Sim().Install(request, [&request, &file](uint32_t state, uint32_t progress) -> uint32_t {
    PFN_CONN_FS_NOTIFY notify = Callback(request.fileSystem);
    return notify ? notify(state, progress, file.c_str()) : kConnResultOk;
  });
}

// Runs one command of the script format (platform/connapi/README.md); the
// answer's lines, each ending with LF, go to answer (room bytes, always
// NUL-terminated when room is not 0). 0 when the command went through, 1
// with the error message in answer, 2 when the answer did not fit.
__declspec(dllexport) DWORD WINAPI QorConnSimCommand(const char* command, char* answer, DWORD room) {
  std::vector<std::string> lines;
  std::string error;
  const bool done = Sim().Command(command ? command : "", lines, error);
  std::string text = done ? std::string() : error;
  for (const std::string& line : lines) text += line + "\n";
  // Without a buffer the result still tells the cases apart: 1 for a failure, 2 when there were
  // lines to deliver, 0 when there were none.
  if (!answer || room == 0) return done ? (text.empty() ? 0 : 2) : 1;
  // One byte is kept for the NUL: a 4-byte text with room 4 is cut to 3 bytes and gives 2, while
  // room 5 holds it whole and gives 0.
  const size_t copied = text.size() < room ? text.size() : room - 1;
  std::memcpy(answer, text.data(), copied);
  answer[copied] = '\0';
  // Failure comes before the length check, so an error message that was cut still gives 1, not 2.
  if (!done) return 1;
  return copied < text.size() ? 2 : 0;
}

}  // extern "C"
