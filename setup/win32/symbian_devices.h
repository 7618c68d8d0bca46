#pragma once
// The setup's hold on the phone-connectivity library's device management
// (connapi_loader.h): CSymbianDeviceManager, one per process, with the
// library's handle, the records of the connected phones, the progress bar
// of a running installation and the cancel flag; and the operations the
// Symbian pages use.
//
// The manager is made on first use on the user-interface thread and
// destroyed by DestroySymbianDeviceManager, which start-up calls after the
// wizard has closed (every installation thread has ended then) and before
// it shuts the library down, so that the records are released and the
// handle closed while the library still runs. The records are read and
// refreshed on the user-interface thread only; an installation thread uses
// only the progress bar and the cancel flag.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/connapi/connapi.h"

class CSymbianDeviceManager {
 public:
  // Opens the device management (CONAOpenDM). When that fails, every
  // call below answers its result.
  CSymbianDeviceManager();
  // Releases the records (CONAFreeDeviceStructure) and closes the device
  // management (CONACloseDM).
  ~CSymbianDeviceManager();
  CSymbianDeviceManager(const CSymbianDeviceManager&) = delete;
  CSymbianDeviceManager& operator=(const CSymbianDeviceManager&) = delete;

  // The number of connected phones as the library counts them now.
  DWORD GetDeviceCount(DWORD& count) const;
  // The number of records the last refresh read.
  int GetRecordCount() const { return int(m_devices.size()); }
  // The index of the record whose serial number is serial; -1 when none.
  int FindDevice(const std::u16string& serial) const;

  // The progress bar an installation's reports move (null: none).
  void SetProgressWindow(HWND bar) { m_progress = bar; }
  HWND GetProgressWindow() const { return m_progress; }
  // Sets or clears the cancel flag.
  void SetCancel(bool cancel);
  // True when the cancel flag was set, which is cleared then.
  bool TakeCancel();

 private:
  friend DWORD RefreshSymbianDevices(CSymbianDeviceManager& manager);
  friend bool GetSymbianDeviceStrings(const CSymbianDeviceManager& manager, int index, std::u16string& serial,
                                      std::u16string& name, std::u16string& model);
  friend DWORD GetSymbianPlatform(std::u16string& word, const CSymbianDeviceManager& manager,
                                  const std::u16string& serial);
  void FreeRecords();

  CONN_DM_HANDLE m_handle = nullptr;
  DWORD m_openResult = 0;
  std::vector<SConnDevice> m_devices;
  std::atomic<HWND> m_progress{nullptr};
  std::mutex m_cancelLock;
  bool m_cancel = false;
};

// The manager, made on first use. User-interface thread.
CSymbianDeviceManager& GetSymbianDeviceManager();
// Destroys the manager when there is one; the next use makes a new one.
void DestroySymbianDeviceManager();

// The most phones read at once: the library's count beyond it is not
// trusted for the room of the records.
inline constexpr DWORD kMaxSymbianDevices = 64;

// Frees the old records and reads the count and the records anew; the
// library's result (the records are empty after a failure, and what a
// failing read filled is freed). The phones come in the library's order;
// as many records as it filled count, at most kMaxSymbianDevices, even
// when phones came or went since it was asked for their number.
DWORD RefreshSymbianDevices(CSymbianDeviceManager& manager);
// The texts of record index; false when index is not a record's (also a
// negative index, as a list box without a selection gives).
bool GetSymbianDeviceStrings(const CSymbianDeviceManager& manager, int index, std::u16string& serial,
                             std::u16string& name, std::u16string& model);
// The platform word (symbian_platforms.h) of the phone serial; the
// library's result, with word unchanged when it gave no record.
DWORD GetSymbianPlatform(std::u16string& word, const CSymbianDeviceManager& manager,
                         const std::u16string& serial);

// Installs the package at path (a full path) onto the phone serial on the
// calling thread: the phone's file system is opened, the progress reports
// are taken by InstallProgressCallback, and for Targets 2 and 3 the package
// is installed; Target 1 installs nothing. Nothing is installed when the
// progress reports cannot be taken (the installation could not be
// cancelled). The library's result: that of starting the file system, of
// opening it, of taking the reports, or of the installation.
DWORD InstallSymbianPackage(const std::wstring& path, const std::u16string& serial, int32_t target);

// The library's progress report during an installation (installation
// thread): handles the thread's waiting messages, moves the manager's
// progress bar to progress (state kConnStateInstalling, progress not
// kConnProgressNone), and answers kConnResultCancelled once the cancel flag
// was set (clearing it), else 0.
DWORD CALLBACK InstallProgressCallback(DWORD state, DWORD progress, const wchar_t* file);
