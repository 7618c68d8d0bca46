// The desktop object, the enumerator and the device objects.

#include <new>

#include "platform/rapi/com/com_objects.h"

// Leads a caller from the desktop object to a device: the desktop reads the host's address once
// when it is made, EnumDevices takes a snapshot of the ids, and Next makes one device object for
// an id. A device keeps just its id and a client, and asks the host again for its status, facts or
// session. Notices go another way, from the listener to a shared relay that holds the advised
// sinks.
CRapiDevice::CRapiDevice(const SWireAddress& address, bool hasAddress, uint32_t id)
    : CComBase(IID_IRAPIDevice), m_client(address), m_hasAddress(hasAddress), m_id(id) {}

// Having no host is no error here: the status is then 0 and the call still returns S_OK.
HRESULT CRapiDevice::GetConnectionStatus(RAPI_DEVICESTATUS* status) {
  if (!status) return E_POINTER;
  *status = static_cast<RAPI_DEVICESTATUS>(m_hasAddress ? m_client.Status(m_id) : 0);
  return S_OK;
}

HRESULT CRapiDevice::GetDeviceInfo(RAPI_DEVICEINFO* info) {
  if (!info) return E_POINTER;
  SSimFacts facts;
  if (!m_hasAddress || !m_client.Info(m_id, &facts)) return static_cast<HRESULT>(kSimHrNotConnected);
  info->DeviceId = HostGuid(facts.id);
  info->dwOsVersionMajor = facts.osMajor;
  info->dwOsVersionMinor = facts.osMinor;
  info->bstrName = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(facts.name.data()),
                                     static_cast<UINT>(facts.name.size()));
  info->bstrPlatform = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(facts.platform.data()),
                                         static_cast<UINT>(facts.platform.size()));
  // One of the two strings may have been made, so both are freed; SysFreeString accepts null.
  if (!info->bstrName || !info->bstrPlatform) {
    SysFreeString(info->bstrName);
    SysFreeString(info->bstrPlatform);
    info->bstrName = info->bstrPlatform = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CRapiDevice::CreateSession(IRAPISession** session) {
  if (!session) return E_POINTER;
  *session = nullptr;
  std::unique_ptr<CWireSession> wire = m_hasAddress ? m_client.OpenSession(m_id) : nullptr;
  if (!wire) return static_cast<HRESULT>(kSimHrNotConnected);
  *session = NewRapiSession(std::move(wire));
  return *session ? S_OK : E_OUTOFMEMORY;
}

CRapiEnumDevices::CRapiEnumDevices(const SWireAddress& address, std::vector<uint32_t> ids)
    : CComBase(IID_IRAPIEnumDevices), m_address(address), m_ids(std::move(ids)) {}

HRESULT CRapiEnumDevices::Next(IRAPIDevice** device) {
  if (!device) return E_POINTER;
  *device = nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  // S_FALSE counts as success for SUCCEEDED, so a loop must test for S_OK or a null device.
  if (m_next >= m_ids.size()) return S_FALSE;
  *device = new (std::nothrow) CRapiDevice(m_address, true, m_ids[m_next]);
  if (!*device) return E_OUTOFMEMORY;
  // Moves on only once the device exists, so a call repeated after E_OUTOFMEMORY gets the same id.
  ++m_next;
  return S_OK;
}

// Rewinds the same snapshot; phones connected since need a new EnumDevices.
HRESULT CRapiEnumDevices::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_next = 0;
  return S_OK;
}

CRapiDesktop::CRapiDesktop() : CComBase(IID_IRAPIDesktop) {
  m_hasAddress = ReadRapiAddress(&m_address);
  m_client = std::make_unique<CWireClient>(m_address);
  m_relay = std::make_shared<CNoticeRelay>(m_address, m_hasAddress);
}

CRapiDesktop::~CRapiDesktop() {
  m_listener.Stop();
  // The relay has no destructor that releases sinks, so the references taken by Advise are given
  // back here.
  m_relay->Close();
}

HRESULT CRapiDesktop::EnumDevices(IRAPIEnumDevices** devices) {
  if (!devices) return E_POINTER;
  std::vector<uint32_t> ids;
  if (m_hasAddress) ids = m_client->Enum();
  *devices = new (std::nothrow) CRapiEnumDevices(m_address, std::move(ids));
  return *devices ? S_OK : E_OUTOFMEMORY;
}

HRESULT CRapiDesktop::Advise(IRAPISink* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  HWND window = NoticeWindowOfThisThread();
  if (!window) return E_FAIL;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Listening starts with the first Advise. If Start fails the flag stays false and the next
  // Advise tries again.
  if (m_hasAddress && !m_listening) {
    // Without a host there is nothing to hear; the sink stays registered.
    std::shared_ptr<CNoticeRelay> relay = m_relay;
    m_listening =
        m_listener.Start(m_address, [relay](uint32_t id, bool connected) { relay->Post(id, connected); });
  }
  *cookie = m_relay->Add(sink, window);
  return S_OK;
}

HRESULT CRapiDesktop::UnAdvise(DWORD cookie) {
  return m_relay->Remove(cookie) ? S_OK : E_INVALIDARG;
}
