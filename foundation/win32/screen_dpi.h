#pragma once
// Scaling for the screen's resolution, read once per process.

// The screen's horizontal DPI (LOGPIXELSX), read on the first call from the
// user-interface thread and kept for the life of the process; 96 when the
// screen cannot be asked.
int GetScreenDpi();

// value, given for 96 DPI, scaled to the screen: ScaleForDpi(value,
// GetScreenDpi()) of foundation/dpi.h.
int ScaleForDpi(int value);
