#pragma once
// The Windows Mobile Remote API as the desktop programs call it: the COM
// interfaces of the desktop object (CLSID_RAPI) and the functions of
// "RAPI.dll". Our own declarations, for our stand-in (platform/rapi/README.md)
// and for the programs that reach a device through it. Windows only.
//
// Objects: CoCreateInstance(CLSID_RAPI, ..., IID_IRAPIDesktop) gives the
// desktop object. It enumerates the connected devices, and tells an advised
// IRAPISink when one connects or disconnects; the notices arrive on the
// thread that called Advise while it pumps messages. A device hands out
// sessions; each session needs a successful CeRapiInit before its other
// calls and serves one thread at a time. Every object may be called from
// any thread (the class is registered with ThreadingModel "Both").
//
// Session calls take and return what the Win32 call of the same name does
// on the device: paths are device paths ("\Temp\QorBackup.lock"), handles
// are the device's, CeGetLastError gives the calling thread's last error of
// the session. A session call fails when its device has disconnected.

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

// What IRAPIDevice::GetDeviceInfo fills in. The caller frees both strings
// with SysFreeString.
struct RAPI_DEVICEINFO {
  GUID DeviceId;
  DWORD dwOsVersionMajor;
  DWORD dwOsVersionMinor;
  BSTR bstrName;
  BSTR bstrPlatform;
};

enum RAPI_DEVICESTATUS { RAPI_DEVICE_DISCONNECTED = 0, RAPI_DEVICE_CONNECTED = 1 };

// One directory entry of CeFindFirstFile and CeFindNextFile.
struct CE_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwOID;
  WCHAR cFileName[MAX_PATH];
};
typedef CE_FIND_DATA* LPCE_FIND_DATA;

// CeRapiInitEx: cbSize = sizeof(RAPIINIT). On success heRapiInit is an event
// that is set once the connection is made or has failed; hrRapiInit then
// holds the result.
struct RAPIINIT {
  DWORD cbSize;
  HANDLE heRapiInit;
  HRESULT hrRapiInit;
};

struct IRAPIDevice;

struct IRAPISession : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CeRapiInit() = 0;
  virtual HRESULT STDMETHODCALLTYPE CeRapiUninit() = 0;
  virtual DWORD STDMETHODCALLTYPE CeGetLastError() = 0;

  virtual LONG STDMETHODCALLTYPE CeRegOpenKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions,
                                                REGSAM samDesired, PHKEY phkResult) = 0;
  virtual LONG STDMETHODCALLTYPE CeRegCreateKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                                                  DWORD dwOptions, REGSAM samDesired,
                                                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                                                  LPDWORD lpdwDisposition) = 0;
  // ERROR_MORE_DATA with the needed size in *lpcbData when the room is too small.
  virtual LONG STDMETHODCALLTYPE CeRegQueryValueEx(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved,
                                                   LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) = 0;
  virtual LONG STDMETHODCALLTYPE CeRegSetValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                                 const BYTE* lpData, DWORD cbData) = 0;
  virtual LONG STDMETHODCALLTYPE CeRegDeleteValue(HKEY hKey, LPCWSTR lpValueName) = 0;
  virtual LONG STDMETHODCALLTYPE CeRegCloseKey(HKEY hKey) = 0;

  virtual DWORD STDMETHODCALLTYPE CeGetTempPath(DWORD nBufferLength, LPWSTR lpBuffer) = 0;
  // 0xFFFFFFFF when nothing is there.
  virtual DWORD STDMETHODCALLTYPE CeGetFileAttributes(LPCWSTR lpFileName) = 0;
  virtual HANDLE STDMETHODCALLTYPE CeFindFirstFile(LPCWSTR lpFileName, LPCE_FIND_DATA lpFindFileData) = 0;
  virtual BOOL STDMETHODCALLTYPE CeFindNextFile(HANDLE hFindFile, LPCE_FIND_DATA lpFindFileData) = 0;
  virtual BOOL STDMETHODCALLTYPE CeFindClose(HANDLE hFindFile) = 0;
  // OPEN_ALWAYS and CREATE_ALWAYS on an existing file leave ERROR_ALREADY_EXISTS.
  virtual HANDLE STDMETHODCALLTYPE CeCreateFile(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                                LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                                DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                                HANDLE hTemplateFile) = 0;
  virtual BOOL STDMETHODCALLTYPE CeReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                            LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) = 0;
  virtual BOOL STDMETHODCALLTYPE CeWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                             LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) = 0;
  // 0xFFFFFFFF with a non-zero CeGetLastError on failure.
  virtual DWORD STDMETHODCALLTYPE CeSetFilePointer(HANDLE hFile, LONG lDistanceToMove,
                                                   PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) = 0;
  virtual DWORD STDMETHODCALLTYPE CeGetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) = 0;
  virtual BOOL STDMETHODCALLTYPE CeGetFileTime(HANDLE hFile, LPFILETIME lpCreationTime,
                                               LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) = 0;
  virtual BOOL STDMETHODCALLTYPE CeSetFileTime(HANDLE hFile, const FILETIME* lpCreationTime,
                                               const FILETIME* lpLastAccessTime,
                                               const FILETIME* lpLastWriteTime) = 0;
  virtual BOOL STDMETHODCALLTYPE CeCloseHandle(HANDLE hObject) = 0;
  virtual BOOL STDMETHODCALLTYPE CeSetEndOfFile(HANDLE hFile) = 0;
  // Fails while any handle, a device program's too, holds the file open.
  virtual BOOL STDMETHODCALLTYPE CeDeleteFile(LPCWSTR lpFileName) = 0;
  virtual BOOL STDMETHODCALLTYPE CeCreateDirectory(LPCWSTR lpPathName,
                                                   LPSECURITY_ATTRIBUTES lpSecurityAttributes) = 0;
  virtual BOOL STDMETHODCALLTYPE CeMoveFile(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) = 0;
  // Starts a device program and does not wait for it. The handles in
  // *lpProcessInformation are the device's; closing them is optional.
  virtual BOOL STDMETHODCALLTYPE CeCreateProcess(LPCWSTR lpApplicationName, LPCWSTR lpCommandLine,
                                                 LPSECURITY_ATTRIBUTES lpProcessAttributes,
                                                 LPSECURITY_ATTRIBUTES lpThreadAttributes,
                                                 BOOL bInheritHandles, DWORD dwCreationFlags,
                                                 LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                                                 LPSTARTUPINFOW lpStartupInfo,
                                                 LPPROCESS_INFORMATION lpProcessInformation) = 0;
};

struct IRAPIDevice : public IUnknown {
  // RAPI_DEVICE_CONNECTED while the device is there.
  virtual HRESULT STDMETHODCALLTYPE GetConnectionStatus(RAPI_DEVICESTATUS* pStat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceInfo(RAPI_DEVICEINFO* pDevInfo) = 0;
  // A new session, not yet initialised (call its CeRapiInit first).
  virtual HRESULT STDMETHODCALLTYPE CreateSession(IRAPISession** ppISession) = 0;
};

struct IRAPIEnumDevices : public IUnknown {
  // The next connected device (S_OK), or S_FALSE with null after the last.
  virtual HRESULT STDMETHODCALLTYPE Next(IRAPIDevice** ppIDevice) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
};

// Implemented by the programs.
struct IRAPISink : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE OnDeviceConnected(IRAPIDevice* pIDevice) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnDeviceDisconnected(IRAPIDevice* pIDevice) = 0;
};

struct IRAPIDesktop : public IUnknown {
  // The devices connected now, first connected first.
  virtual HRESULT STDMETHODCALLTYPE EnumDevices(IRAPIEnumDevices** ppIEnum) = 0;
  // Registers the sink; *pdwContext identifies it for UnAdvise.
  virtual HRESULT STDMETHODCALLTYPE Advise(IRAPISink* pISink, DWORD* pdwContext) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnAdvise(DWORD dwContext) = 0;
};

inline constexpr CLSID CLSID_RAPI = {
    0x35440327, 0x1517, 0x4B72, {0x86, 0x5E, 0x3F, 0xFE, 0x8E, 0x97, 0x00, 0x2F}};
inline constexpr IID IID_IRAPIDesktop = {
    0xDCBEB807, 0x14D0, 0x4CBD, {0x92, 0x6C, 0xB9, 0x91, 0xF4, 0xFD, 0x1B, 0x91}};
inline constexpr IID IID_IRAPIEnumDevices = {
    0x8C9F9FC9, 0x8737, 0x4FDD, {0x94, 0xED, 0x5F, 0xFA, 0x7F, 0xBE, 0x87, 0x00}};
inline constexpr IID IID_IRAPIDevice = {
    0xFA05AF10, 0x1033, 0x4C0D, {0xB3, 0x28, 0xF0, 0x99, 0xDA, 0x27, 0x24, 0x80}};
inline constexpr IID IID_IRAPISession = {
    0x45D8E69B, 0x3D7D, 0x4D8F, {0x86, 0x61, 0x4C, 0x32, 0x60, 0x47, 0x2E, 0x7C}};
inline constexpr IID IID_IRAPISink = {
    0xAA2CBA2D, 0xD762, 0x478C, {0xA1, 0x22, 0x40, 0xDF, 0x3C, 0x69, 0x96, 0xE2}};

// CeRapiInit and CeRapiInitEx on a thread that is initialised already.
inline constexpr HRESULT CERAPI_E_ALREADYINITIALIZED = static_cast<HRESULT>(0x80041001);

// The functions of RAPI.dll. Each thread that calls them initialises with
// CeRapiInit (which waits until a device is connected, or until another
// thread calls CeRapiUninit) or CeRapiInitEx (which returns at once and sets
// its event later), and ends with CeRapiUninit.
extern "C" {
HRESULT WINAPI CeRapiInit(void);
HRESULT WINAPI CeRapiInitEx(RAPIINIT* pRapiInit);
HRESULT WINAPI CeRapiUninit(void);
BOOL WINAPI CeDeleteFile(LPCWSTR lpFileName);
LONG WINAPI CeRegCreateKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                             REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                             LPDWORD lpdwDisposition);
LONG WINAPI CeRegSetValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                            DWORD cbData);
LONG WINAPI CeRegCloseKey(HKEY hKey);
int WINAPI CeGetSystemMetrics(int nIndex);
}
