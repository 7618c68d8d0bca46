#pragma once
// The objects of our COM server for CLSID_RAPI: the desktop object, the
// device enumerator, devices and sessions, each reaching the simulated
// devices of the device host named by QOR_RAPI_CONTROL (wire_client.h).
//
// Threads: the class is registered with ThreadingModel "Both" and every
// object may be called from any thread: the programs call device and
// session objects from worker threads that never join an apartment. Each
// object guards its own state; a session's calls are serialised by its
// connection.
//
// Lifetime: every object counts in the module (DllCanUnloadNow). Without a
// host (the variable unset or the host gone) there are no devices: the
// enumeration is empty, sessions cannot be made, and no notice comes.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rapi/com/rapi_win32.h"
#include "platform/rapi/rapi.h"
#include "platform/rapi/wire/wire_client.h"

// The module's object count and instance (com_module.cpp).
void ComObjectCreated();
void ComObjectDestroyed();
HINSTANCE ComModuleInstance();

// Reference counting and QueryInterface for an object with one interface I
// besides IUnknown.
template <class I>
class CComBase : public I {
 public:
  explicit CComBase(const IID& iid) : m_iid(iid) { ComObjectCreated(); }
  virtual ~CComBase() { ComObjectDestroyed(); }
  CComBase(const CComBase&) = delete;
  CComBase& operator=(const CComBase&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, m_iid)) return E_NOINTERFACE;
    *object = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

 private:
  const IID& m_iid;
  std::atomic<ULONG> m_references{1};
};

class CRapiDevice : public CComBase<IRAPIDevice> {
 public:
  // hasAddress false: a device of no host, which is never connected.
  CRapiDevice(const SWireAddress& address, bool hasAddress, uint32_t id);

  HRESULT STDMETHODCALLTYPE GetConnectionStatus(RAPI_DEVICESTATUS* status) override;
  HRESULT STDMETHODCALLTYPE GetDeviceInfo(RAPI_DEVICEINFO* info) override;
  HRESULT STDMETHODCALLTYPE CreateSession(IRAPISession** session) override;

 private:
  CWireClient m_client;
  bool m_hasAddress;
  uint32_t m_id;
};

class CRapiEnumDevices : public CComBase<IRAPIEnumDevices> {
 public:
  CRapiEnumDevices(const SWireAddress& address, std::vector<uint32_t> ids);

  HRESULT STDMETHODCALLTYPE Next(IRAPIDevice** device) override;
  HRESULT STDMETHODCALLTYPE Reset() override;

 private:
  SWireAddress m_address;
  std::vector<uint32_t> m_ids;
  std::mutex m_mutex;
  size_t m_next = 0;
};

// The advised sinks of one desktop object, shared with the notices on their
// way, so that a notice that arrives after the desktop is gone finds no sink
// instead of a freed object (com_notices.cpp).
class CNoticeRelay : public std::enable_shared_from_this<CNoticeRelay> {
 public:
  CNoticeRelay(const SWireAddress& address, bool hasAddress) : m_address(address), m_hasAddress(hasAddress) {}

  // Registers a sink that hears its notices through window (its thread's).
  DWORD Add(IRAPISink* sink, HWND window);
  bool Remove(DWORD cookie);
  // Drops every sink (releasing them); later notices are ignored.
  void Close();
  // On the listener's thread: posts the notice to every sink's window.
  void Post(uint32_t id, bool connected);
  // On a sink's thread: calls the sink of cookie, if it is still there.
  void Deliver(DWORD cookie, uint32_t id, bool connected);

 private:
  struct SSink {
    IRAPISink* sink = nullptr;
    HWND window = nullptr;
  };

  SWireAddress m_address;
  bool m_hasAddress;
  std::mutex m_mutex;
  std::map<DWORD, SSink> m_sinks;
  DWORD m_nextCookie = 1;
};

class CRapiDesktop : public CComBase<IRAPIDesktop> {
 public:
  CRapiDesktop();
  ~CRapiDesktop() override;

  HRESULT STDMETHODCALLTYPE EnumDevices(IRAPIEnumDevices** devices) override;
  // The sink hears the notices on this thread, while it pumps messages.
  HRESULT STDMETHODCALLTYPE Advise(IRAPISink* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE UnAdvise(DWORD cookie) override;

 private:
  SWireAddress m_address;
  bool m_hasAddress = false;
  std::unique_ptr<CWireClient> m_client;
  std::shared_ptr<CNoticeRelay> m_relay;
  std::mutex m_mutex;
  CWireListener m_listener;
  bool m_listening = false;
};

// The message-only window of the calling thread, made on first use; null
// when it cannot be made.
HWND NoticeWindowOfThisThread();
// True once any notice window was made.
bool NoticeWindowsMade();

// A session over the host's connection (com_session.cpp).
IRAPISession* NewRapiSession(std::unique_ptr<ISimSession> session);
