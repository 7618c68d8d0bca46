#pragma once
// CRAPIManager: the tray program's one road to the Windows Mobile device. It
// holds the Remote API desktop object, knows the current device, tells its
// listeners when a device comes and goes, and offers the device operations of
// CDeviceLink (sync/device_link.h) on that device.
//
// Threads: Init, Uninit, AddDeviceCallBack, RemoveDeviceCallBack and the
// connection notices run on the user-interface thread, the COM apartment in
// which the desktop object was made. Every other operation may run on any
// thread: it takes its own reference to the device under the manager's lock
// (a notice may replace or release the held device meanwhile) and opens its
// own session.
//
// Failures are silent: without the desktop object, its enumeration or its
// advise the program runs without a device, and every operation reports
// that there is no device.

#include <windows.h>

#include <memory>

#include "foundation/array.h"
#include "foundation/guid.h"
#include "foundation/sys/sync.h"
#include "platform/rapi/rapi.h"
#include "sync/device_link.h"
#include "sync/device_session.h"
#include "sync/link_callbacks.h"
#include "sync/win32/window_wait.h"

class CRAPIManager : private IDeviceSource, public CDeviceLink {
 public:
  using IDeviceCallBack = ::IDeviceCallBack;
  using ICopyFileCallBack = ::ICopyFileCallBack;
  class CRAPISink;

  // A manager without a device; GetRAPIManager holds the program's one.
  CRAPIManager();
  // Only frees the listener list: Uninit releases the interfaces while COM
  // is still there.
  ~CRAPIManager() override;

  // The system's words for a device error number (FormatMessage).
  CString DeviceErrorWords(uint32_t error) override;

  // Makes the desktop object, takes the first connected device and
  // registers the connection sink. Call once, after COM is initialised, on
  // the user-interface thread: its own device calls wait for their limit
  // with its windows kept painted (CWindowThreadWaiter).
  void Init();
  // Init with a given desktop object (one reference is taken) in place of
  // CoCreateInstance; null runs without a device. For tests.
  void InitWithDesktop(IRAPIDesktop* desktop);
  // Releases everything Init obtained; the sink no longer reaches this
  // manager.
  void Uninit();

  // Appends listener (null is ignored) and tells it the present state at
  // once: OnConnected when a device is held, the flag is set and the device
  // reports status 1, OnDisconnected otherwise.
  void AddDeviceCallBack(IDeviceCallBack* listener);
  // Removes the first entry equal to listener; an unknown one changes nothing.
  void RemoveDeviceCallBack(IDeviceCallBack* listener);

  // A session on the held device with its CeRapiInit done into *out (the
  // caller releases it); false, *out null, without one.
  bool OpenSession(IRAPISession** out);

  // Connection notices from the sink. A connection replaces the held device
  // and tells every listener OnConnected. A disconnection drops the held
  // device and tells every listener OnDisconnected, unless the notice is for
  // another device (then nothing changes): one whose identifier differs
  // from ours, or one that no longer tells its identifier while ours still
  // reports itself connected. A notice without a device drops ours.
  virtual HRESULT OnDeviceConnected(IRAPIDevice* device);
  virtual HRESULT OnDeviceDisconnected(IRAPIDevice* device);

  // The connected flag (1 while a connected device is held).
  int GetConnectedFlag() const;

 private:
  std::unique_ptr<IDeviceRef> TakeDeviceRef(bool* connected) override;
  // From the identifier read when the device came; of a device whose
  // identifier could not be read then, *known is false (the link asks it).
  std::unique_ptr<IDeviceRef> TakeDeviceRefOf(const SJyxGuid& id, bool* connected, bool* known) override;
  // A reference to device, taking over one reference the caller added
  // (released again when memory runs out: null then).
  static std::unique_ptr<IDeviceRef> MakeRef(IRAPIDevice* device);
  // Holds device (a reference is added) in place of the held one, which is
  // released; connected is the new flag.
  void HoldDevice(IRAPIDevice* device, int connected);
  // The identifier of device, asked within the link's limit; false when it
  // does not answer in time or fails (a device that is gone may not
  // answer).
  bool ReadDeviceIdWithinLimit(IRAPIDevice* device, SJyxGuid* id);
  void TellListeners(bool connected);
  // Whether a disconnection notice of device leaves the held device.
  bool IsNoticeForAnotherDevice(IRAPIDevice* device);

  mutable CJyxLock m_lock;  // guards the device, its identifier and the flag
  IRAPIDesktop* m_desktop = nullptr;
  IRAPIDevice* m_device = nullptr;
  bool m_hasDeviceId = false;
  SJyxGuid m_deviceId;
  int m_connected = 0;
  CJyxArray<IDeviceCallBack*> m_listeners;
  CRAPISink* m_sink = nullptr;
  DWORD m_cookie = 0;
  bool m_advised = false;
  std::unique_ptr<CWindowThreadWaiter> m_waiter;  // of the thread that ran Init first
};

// The connection sink that the desktop object calls. It forwards the notices
// to its manager until the manager clears it (E_FAIL then).
class CRAPIManager::CRAPISink : public IRAPISink {
 public:
  CRAPISink() = default;
  virtual ~CRAPISink() = default;

  // IRAPISink and, as COM asks of every interface, IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE OnDeviceConnected(IRAPIDevice* device) override;
  HRESULT STDMETHODCALLTYPE OnDeviceDisconnected(IRAPIDevice* device) override;

  void SetManager(CRAPIManager* manager) { m_manager = manager; }

 private:
  volatile LONG m_refs = 1;
  CRAPIManager* m_manager = nullptr;
};

// The program's device link, built on first use.
CRAPIManager& GetRAPIManager();

// Deletes a device file through a session of the held device (never through
// the flat library, whose per-thread start waits without limit for a device,
// nor on the device it picks), within the link's delete limit; false at once
// without a device.
bool DeleteDeviceFile(const CString& path);
