// The device link over the Remote API desktop object.

#include "sync/win32/rapi_manager.h"

#include <new>

#include "foundation/win32/com_apartment.h"
#include "sync/win32/desktop_files_win32.h"
#include "sync/win32/rapi_session.h"

CRAPIManager::CRAPIManager() : CDeviceLink(*this, GetWin32DesktopFiles()) {
  // The link's own threads call the Remote API objects from the
  // multithreaded apartment, as the engine's threads do.
  SetThreadScope(ComMultithreadedThreadScope);
}

CRAPIManager::~CRAPIManager() = default;

void CRAPIManager::Init() {
  IRAPIDesktop* desktop = nullptr;
  if (FAILED(CoCreateInstance(CLSID_RAPI, nullptr, CLSCTX_ALL, IID_IRAPIDesktop,
                              reinterpret_cast<void**>(&desktop)))) {
    desktop = nullptr;
  }
  InitWithDesktop(desktop);
  if (desktop) desktop->Release();
}

void CRAPIManager::InitWithDesktop(IRAPIDesktop* desktop) {
  if (!m_waiter) {
    m_waiter = std::make_unique<CWindowThreadWaiter>();
    SetCallWaiter(m_waiter.get());
  }
  if (m_desktop) m_desktop->Release();
  m_desktop = desktop;
  if (!m_desktop) return;
  m_desktop->AddRef();
  if (m_sink) m_sink->Release();
  m_sink = new (std::nothrow) CRAPISink;
  if (!m_sink) return;
  IRAPIEnumDevices* devices = nullptr;
  if (FAILED(m_desktop->EnumDevices(&devices)) || !devices) return;
  IRAPIDevice* first = nullptr;
  if (devices->Next(&first) != S_OK) first = nullptr;
  devices->Release();
  HoldDevice(first, first ? 1 : 0);
  if (first) first->Release();
  m_sink->SetManager(this);
  m_advised = SUCCEEDED(m_desktop->Advise(m_sink, &m_cookie));
}

void CRAPIManager::Uninit() {
  HoldDevice(nullptr, 0);
  if (m_desktop) {
    if (m_advised) m_desktop->UnAdvise(m_cookie);
    m_advised = false;
    m_desktop->Release();
    m_desktop = nullptr;
  }
  if (m_sink) {
    m_sink->SetManager(nullptr);
    m_sink->Release();
    m_sink = nullptr;
  }
}

void CRAPIManager::HoldDevice(IRAPIDevice* device, int connected) {
  // The identifier is asked before the lock is taken: it is a call into the
  // device object.
  SJyxGuid id;
  const bool hasId = device && ReadDeviceIdWithinLimit(device, &id);
  if (device) device->AddRef();
  IRAPIDevice* old = nullptr;
  {
    CJyxLockGuard guard(m_lock);
    old = m_device;
    m_device = device;
    m_hasDeviceId = hasId;
    m_deviceId = hasId ? id : SJyxGuid();
    m_connected = connected;
  }
  // Operations that took their own reference go on with it.
  if (old) old->Release();
}

bool CRAPIManager::ReadDeviceIdWithinLimit(IRAPIDevice* device, SJyxGuid* id) {
  if (!device) return false;
  device->AddRef();
  std::shared_ptr<IDeviceRef> ref = MakeRef(device);
  CDeviceInfo info;
  if (!ref || !IdentityWithinLimit(ref, info)) return false;
  *id = info.DeviceId;
  return true;
}

int CRAPIManager::GetConnectedFlag() const {
  CJyxLockGuard guard(m_lock);
  return m_connected;
}

std::unique_ptr<IDeviceRef> CRAPIManager::MakeRef(IRAPIDevice* device) {
  if (!device) return nullptr;
  std::unique_ptr<IDeviceRef> ref(new (std::nothrow) CRapiDeviceRef(device));
  if (!ref) device->Release();
  return ref;
}

std::unique_ptr<IDeviceRef> CRAPIManager::TakeDeviceRef(bool* connected) {
  IRAPIDevice* device = nullptr;
  {
    CJyxLockGuard guard(m_lock);
    *connected = m_device && m_connected != 0;
    device = m_device;
    if (device) device->AddRef();
  }
  return MakeRef(device);
}

std::unique_ptr<IDeviceRef> CRAPIManager::TakeDeviceRefOf(const SJyxGuid& id, bool* connected, bool* known) {
  IRAPIDevice* device = nullptr;
  *connected = false;
  {
    CJyxLockGuard guard(m_lock);
    // The identifier goes with the device object it was read from.
    *known = m_hasDeviceId;
    if (*known && m_device && IsEqualGuid(m_deviceId, id)) {
      *connected = m_connected != 0;
      device = m_device;
      device->AddRef();
    }
  }
  return MakeRef(device);
}

bool CRAPIManager::OpenSession(IRAPISession** out) {
  *out = nullptr;
  IRAPIDevice* device = nullptr;
  {
    CJyxLockGuard guard(m_lock);
    device = m_device;
    if (device) device->AddRef();
  }
  if (!device) return false;
  *out = OpenRapiSession(device);
  device->Release();
  return *out != nullptr;
}

void CRAPIManager::TellListeners(bool connected) {
  // A copy, so that a listener that removes itself does not disturb the walk.
  CJyxArray<IDeviceCallBack*> listeners;
  for (int i = 0; i < m_listeners.GetCount(); ++i) listeners.Add(m_listeners[i]);
  for (int i = 0; i < listeners.GetCount(); ++i) {
    if (!listeners[i]) continue;
    if (connected) {
      listeners[i]->OnConnected();
    } else {
      listeners[i]->OnDisconnected();
    }
  }
}

HRESULT CRAPIManager::OnDeviceConnected(IRAPIDevice* device) {
  HoldDevice(device, 1);
  ForgetDesktopTimeChecks();
  TellListeners(true);
  return S_OK;
}

bool CRAPIManager::IsNoticeForAnotherDevice(IRAPIDevice* device) {
  IRAPIDevice* held = nullptr;
  SJyxGuid heldId;
  bool heldHasId = false;
  {
    CJyxLockGuard guard(m_lock);
    held = m_device;
    heldHasId = m_hasDeviceId;
    heldId = m_deviceId;
    if (held) held->AddRef();
  }
  if (!held) return false;
  // Taken over by the reference.
  std::shared_ptr<IDeviceRef> heldRef = MakeRef(held);
  bool another = false;
  if (heldRef && device && device != held) {
    SJyxGuid noticeId;
    if (ReadDeviceIdWithinLimit(device, &noticeId)) {
      another = heldHasId && !IsEqualGuid(noticeId, heldId);
    } else {
      // A device that is gone may no longer tell its identifier; ours still
      // reporting itself connected is as sure a sign that it was another.
      // One that does not answer either is taken as gone.
      another = StatusWithinLimit(heldRef) == RAPI_DEVICE_CONNECTED;
    }
  }
  return another;
}

HRESULT CRAPIManager::OnDeviceDisconnected(IRAPIDevice* device) {
  // A notice for another device leaves ours; a notice without a device, or
  // one that cannot be told apart, drops it.
  if (IsNoticeForAnotherDevice(device)) return S_OK;
  HoldDevice(nullptr, 0);
  ForgetDesktopTimeChecks();
  TellListeners(false);
  return S_OK;
}

void CRAPIManager::AddDeviceCallBack(IDeviceCallBack* listener) {
  if (!listener || m_listeners.Add(listener) < 0) return;
  if (IsDeviceConnected()) {
    listener->OnConnected();
  } else {
    listener->OnDisconnected();
  }
}

void CRAPIManager::RemoveDeviceCallBack(IDeviceCallBack* listener) {
  for (int i = 0; i < m_listeners.GetCount(); ++i) {
    if (m_listeners[i] == listener) {
      m_listeners.RemoveAt(i);
      return;
    }
  }
}

HRESULT STDMETHODCALLTYPE CRAPIManager::CRAPISink::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualGUID(iid, IID_IRAPISink) && !IsEqualGUID(iid, IID_IUnknown)) return E_NOINTERFACE;
  *out = static_cast<IRAPISink*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRAPIManager::CRAPISink::AddRef() {
  return ULONG(InterlockedIncrement(&m_refs));
}

ULONG STDMETHODCALLTYPE CRAPIManager::CRAPISink::Release() {
  const LONG refs = InterlockedDecrement(&m_refs);
  if (refs <= 0) delete this;
  return ULONG(refs < 0 ? 0 : refs);
}

HRESULT STDMETHODCALLTYPE CRAPIManager::CRAPISink::OnDeviceConnected(IRAPIDevice* device) {
  return m_manager ? m_manager->OnDeviceConnected(device) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRAPIManager::CRAPISink::OnDeviceDisconnected(IRAPIDevice* device) {
  return m_manager ? m_manager->OnDeviceDisconnected(device) : E_FAIL;
}

CRAPIManager& GetRAPIManager() {
  static CRAPIManager manager;
  return manager;
}

CString CRAPIManager::DeviceErrorWords(uint32_t error) {
  return SystemErrorWords(error);
}

bool DeleteDeviceFile(const CString& path) {
  return GetRAPIManager().DeleteDeviceFile(path);
}
