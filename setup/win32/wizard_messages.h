#pragma once
// The window messages between the wizard's pages and the workers they
// start (values WM_APP + n).

#include <windows.h>

// To the installing page, posted by the installation thread when it ends:
// wParam how it ended (PackDeviceInstallEnd of install_outcome.h; 1 when
// it went through with nothing left out), lParam the page's number of that
// run (a page ignores what another run or page posted).
inline constexpr UINT WM_INSTALL_DONE = WM_APP + 1;
// To the components page: answers its CFeaturesTree.
inline constexpr UINT WM_GET_FEATURES_TREE = WM_APP + 2;
// Posted by the components page to itself on its first activation.
inline constexpr UINT WM_FEATURES_FIRST_SHOW = WM_APP + 3;
// Posted by the components tree to its page after a check state changed.
inline constexpr UINT WM_FEATURES_CHANGED = WM_APP + 10;
// To the products page: answers its SOtherProducts, or 0 when the build
// has no products table.
inline constexpr UINT WM_GET_OTHER_PRODUCTS = WM_APP + 20;
// From the download thread to the downloading page. File messages: wParam
// the item's index in the low 16 bits, bit 16 set for its first file.
// Sent: a file begins (again); lParam an SDownloadFileStart.
inline constexpr UINT WM_DOWNLOAD_FILE_START = WM_APP + 30;
// Posted: lParam bytes were written.
inline constexpr UINT WM_DOWNLOAD_PROGRESS = WM_APP + 31;
// Posted: a file is complete and checked.
inline constexpr UINT WM_DOWNLOAD_FILE_DONE = WM_APP + 32;
// Posted when the thread ended: wParam its EDownloadsEnd, lParam the
// page's number of that run.
inline constexpr UINT WM_DOWNLOAD_ALL_DONE = WM_APP + 33;
// Sent, answering IDABORT, IDRETRY or IDIGNORE: no internet session
// (lParam 0); an address could not be opened; reading failed (lParam the
// address, a null-terminated UTF-16 text).
inline constexpr UINT WM_DOWNLOAD_CONNECT_FAILED = WM_APP + 34;
inline constexpr UINT WM_DOWNLOAD_OPEN_FAILED = WM_APP + 35;
inline constexpr UINT WM_DOWNLOAD_READ_FAILED = WM_APP + 36;
// Sent: a file was refused (wParam its EFileRefusal of download_run.h:
// damaged, no usable name, not written); lParam its address. What it
// wrote was deleted and its item dropped.
inline constexpr UINT WM_DOWNLOAD_REJECTED = WM_APP + 37;
// Posted by the downloading page to itself: Abort was answered, so Cancel
// is pressed once the question's send has returned.
inline constexpr UINT WM_DOWNLOAD_PRESS_CANCEL = WM_APP + 38;
// To the Symbian progress page, posted by its installation thread when it
// ends: wParam the library's result, lParam the page's number of that run.
inline constexpr UINT WM_SYMBIAN_INSTALL_DONE = WM_APP + 40;
