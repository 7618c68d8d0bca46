#pragma once
// The window messages between the wizard's pages and the workers they
// start (values WM_APP + n).

#include <windows.h>

// To the installing page, posted by the installation thread when it ends:
// wParam 1 when the installation went through, lParam the page's number of
// that run (a page ignores what another run or page posted).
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
// To the downloading page, posted when every download ended: lParam the
// page's number of that run.
inline constexpr UINT WM_DOWNLOAD_ALL_DONE = WM_APP + 33;
// To the Symbian progress page, posted by its installation thread when it
// ends: wParam the library's result, lParam the page's number of that run.
inline constexpr UINT WM_SYMBIAN_INSTALL_DONE = WM_APP + 40;
