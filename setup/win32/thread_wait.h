#pragma once
// Waiting on the user-interface thread for one of the setup's worker
// threads. A worker may be inside a SendMessage to a window of this thread
// (a question it asks, a progress bar it sets), and pressing a sheet button
// delivers its notification inside such a send: the wait keeps handling
// sent messages, so neither side can block the other. Posted messages stay
// queued for later.

#include <windows.h>

// Waits until thread has ended; false when the handle cannot be waited on.
bool WaitForThreadHandlingSentMessages(HANDLE thread);
