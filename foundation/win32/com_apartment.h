#pragma once
// The hook of worker threads that call COM objects (the Remote API's desktop
// object): each joins the multithreaded apartment before its first call
// and leaves it after its last, as a BoundedThreadHook or a device link's
// thread scope.

// Joins the multithreaded apartment on the calling thread (enter), or
// leaves it again when the thread's own join succeeded (leave). Calls come
// in pairs on one thread, enter first.
void ComMultithreadedThreadScope(bool enter);
