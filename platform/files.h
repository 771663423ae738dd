// File opening under the system's names: backslashes, drive roots and letter
// case are mapped to this file system (see MapSystemPath).
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// The path on this file system for one of the system's file names.
// "data\memory.wav" becomes "data/memory.wav"; a name on a drive root such
// as "c:\memory0.wav" lands in the private per-user directory. When the exact
// name does not exist and exactly one entry of the same folder differs from it
// only in letter case, that entry's path is returned.
//
// Run from a directory without "data/" (installed), "data\X" reads the
// first of $XDG_CONFIG_HOME/quorin/X, $XDG_STATE_HOME/quorin/X and the
// installed share/quorin/data/X beside the program, and is written as
// $XDG_STATE_HOME/quorin/X (the folders made private to the user).
std::string MapSystemPath(const char* systemName, bool forWriting = false);

// The per-user folders of the installed layout (defaults ~/.config/quorin
// and ~/.local/state/quorin); empty when neither variable nor HOME is set.
std::string ConfigFolder();
std::string StateFolder();

// True when the name lies on a drive root and is therefore opened in the
// private directory, never through a symbolic link.
bool IsDriveRootName(const char* systemName);

// fopen for the system's names. Mode "rt" reads text: a CR before LF is
// dropped. Other modes behave as fopen's. Returns null (errno set) on failure.
std::FILE* OpenFile(const char* systemName, const char* mode);

// Removes the file behind one of the system's names, as it would be opened
// for writing (never the target of a symbolic link). False, errno set, when
// it could not be removed.
bool RemoveFile(const char* systemName);

// The private per-user directory for drive-root names ($XDG_RUNTIME_DIR, or
// one the layer creates with mode 0700).
std::string PrivateDirectory();

} // namespace platform
