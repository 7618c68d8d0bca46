#pragma once
// The phone-connectivity library ("ConnAPI.dll") as the setup calls it:
// device management (the connected phones and their facts) and the file
// system of one phone (installing an application). These are our own
// declarations of the calls, arguments and results the setup relies on;
// the records' layouts are ours too. The library exports every function
// under its plain name, with the Win32 calling convention.
//
// Every function returns 0 on success or one of the results below. The
// setup reaches the library through its loader (setup/win32/
// connapi_loader.h), which answers kConnResultNotLoaded when there is no
// library and kConnResultFunctionMissing when a function is missing.

#include <windows.h>

#include "platform/connapi/connapi_values.h"

extern "C" {

typedef void* CONN_DM_HANDLE;
typedef void* CONN_FS_HANDLE;

// One connected phone. The texts belong to the library until the array is
// freed with CONAFreeDeviceStructure.
typedef struct SConnDevice {
  wchar_t* serialNumber;
  wchar_t* friendlyName;
  wchar_t* model;
  wchar_t* manufacturer;
  DWORD itemCount;
  void* items;
} SConnDevice;

// The general facts of one phone (kConnDeviceInfoGeneral), made by
// CONAGetDeviceInfo and freed by CONAFreeDeviceInfoStructure.
typedef struct SConnDeviceGeneralInfo {
  DWORD size;        // sizeof(SConnDeviceGeneralInfo)
  DWORD deviceType;  // kConnDeviceType*
  wchar_t* typeName;
} SConnDeviceGeneralInfo;

// Progress of a file-system operation; answering kConnResultCancelled asks
// the library to stop.
typedef DWORD(CALLBACK* PFN_CONN_FS_NOTIFY)(DWORD state, DWORD progress, const wchar_t* file);

DWORD WINAPI DMAPI_Initialize(DWORD version, DWORD* reserved);
DWORD WINAPI DMAPI_Terminate(DWORD* reserved);
DWORD WINAPI CONAOpenDM(CONN_DM_HANDLE* handle);
DWORD WINAPI CONACloseDM(CONN_DM_HANDLE handle);
DWORD WINAPI CONAGetDeviceCount(CONN_DM_HANDLE handle, DWORD* count);
// count in: the room of devices; out: the number filled.
DWORD WINAPI CONAGetDevices(CONN_DM_HANDLE handle, DWORD* count, SConnDevice* devices);
DWORD WINAPI CONAFreeDeviceStructure(DWORD count, SConnDevice* devices);
DWORD WINAPI CONAGetDeviceInfo(CONN_DM_HANDLE handle, const wchar_t* serialNumber, DWORD infoType, void** info);
DWORD WINAPI CONAFreeDeviceInfoStructure(DWORD infoType, void* info);
DWORD WINAPI FSAPI_Initialize(DWORD version, DWORD* reserved);
DWORD WINAPI FSAPI_Terminate(DWORD* reserved);
// media in/out; deviceId out.
DWORD WINAPI CONAOpenFS(const wchar_t* serialNumber, DWORD* media, CONN_FS_HANDLE* handle, DWORD* deviceId);
DWORD WINAPI CONACloseFS(CONN_FS_HANDLE handle);
DWORD WINAPI CONARegisterFSNotifyCallback(CONN_FS_HANDLE handle, DWORD action, PFN_CONN_FS_NOTIFY notify);
DWORD WINAPI CONAInstallApplication(CONN_FS_HANDLE handle, DWORD kind, const wchar_t* fileName, DWORD options,
                                    const wchar_t* folder, DWORD reserved);

}  // extern "C"
