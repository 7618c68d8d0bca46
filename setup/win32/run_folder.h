#pragma once
// A folder of this run's own under the user's temporary folder, for what
// the setup must put on disk for a moment: a library or program it runs
// (the custom step, the desktop-part installer) or a file a system call
// wants by name. Made on first use under a fresh random name; the creation
// fails rather than take a folder that exists already, so nothing that
// another user placed beforehand can be in it, and only the user, SYSTEM and
// the administrators may open it. User-interface thread until the first
// worker starts.

#include <string>

// The folder, with a final backslash; false when it cannot be made (the
// thread's last error then tells why).
bool GetSetupRunFolder(std::wstring& folder);
// Deletes the folder with its content (start-up's last step); what cannot
// go now (a file still open, a library still loaded) is deleted when
// Windows next starts. After RetainReplacedFiles its "Replaced\" stays,
// with the folder. The next GetSetupRunFolder makes a new one.
void RemoveSetupRunFolder();
// Keeps "Replaced\" of the folder at its removal: it holds an earlier
// installation's files that could not be put back, the only copies left.
void RetainReplacedFiles();
