#pragma once
// Placing top-level windows.

#include <windows.h>

// Centres window on its owner's window rectangle, or on the work area when
// it has no owner, then moves it back inside the work area: an overhang at
// the right or bottom shifts it left or up, and a negative left or top
// becomes 0. Size, z-order and activation stay.
void CenterWindow(HWND window);
