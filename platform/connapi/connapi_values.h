#pragma once
// Values of the phone-connectivity library's calls (connapi.h): results,
// versions, record kinds and flags. Without windows.h, so that window-free
// code can name the results too.

#include <cstdint>

// Results.
inline constexpr uint32_t kConnResultOk = 0x00000000;
inline constexpr uint32_t kConnResultInitFailed = 0x80100000;
inline constexpr uint32_t kConnResultInvalidHandle = 0x80100001;
inline constexpr uint32_t kConnResultInvalidParameter = 0x80100002;
inline constexpr uint32_t kConnResultNotInitialized = 0x80100003;
inline constexpr uint32_t kConnResultNotLoaded = 0x80100004;
inline constexpr uint32_t kConnResultVersionNotSupported = 0x80100005;
inline constexpr uint32_t kConnResultDeviceNotFound = 0x80100011;
inline constexpr uint32_t kConnResultInitFailedToo = 0x80100013;
inline constexpr uint32_t kConnResultCancelled = 0x80100020;
inline constexpr uint32_t kConnResultFileNotFound = 0x80100041;
inline constexpr uint32_t kConnResultInstallFailed = 0x80100070;
inline constexpr uint32_t kConnResultNotFound = 0x80100100;
inline constexpr uint32_t kConnResultFunctionMissing = 0x80100101;

// The API versions the setup asks for.
inline constexpr uint32_t kConnDmApiVersion = 30;
inline constexpr uint32_t kConnFsApiVersion = 32;

// CONAGetDeviceInfo: the general facts of a phone (SConnDeviceGeneralInfo).
inline constexpr uint32_t kConnDeviceInfoGeneral = 0x10000;
// SConnDeviceGeneralInfo::deviceType of the platforms the setup knows.
inline constexpr uint32_t kConnDeviceTypeUnknown = 0x00000000;
inline constexpr uint32_t kConnDeviceTypeS40 = 0x01000001;
inline constexpr uint32_t kConnDeviceTypeS60Second = 0x02000010;
inline constexpr uint32_t kConnDeviceTypeS60Third = 0x02000020;
inline constexpr uint32_t kConnDeviceTypeS80 = 0x02000100;
inline constexpr uint32_t kConnDeviceType7710 = 0x02001000;

// CONAOpenFS: the phone's media.
inline constexpr uint32_t kConnMediaDefault = 1;
// CONARegisterFSNotifyCallback: register or unregister.
inline constexpr uint32_t kConnCallbackRegister = 16;
inline constexpr uint32_t kConnCallbackUnregister = 32;
// CONAInstallApplication: the kind of package and the installation options.
inline constexpr uint32_t kConnApplicationSis = 1;
inline constexpr uint32_t kConnInstallOptions = 0x50010;
// The progress callback's state while an installation runs, and the
// progress value that carries no percentage.
inline constexpr uint32_t kConnStateInstalling = 0x4000;
inline constexpr uint32_t kConnProgressNone = 256;
