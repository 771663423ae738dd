// File opening under the system's names: backslashes, drive roots and letter
// case are mapped to this file system (see MapSystemPath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Whose files these are: `program` names the per-user folders and the
// installed share/PROGRAM/data; `dataFolder` is the folder the system's
// names such as "data\X" start with. Told once at start, before any file
// of the system's is opened.
void SetFileLayout(const std::string& program, const std::string& dataFolder);

// The path on this file system for one of the system's file names.
// "data\memory.wav" becomes "data/memory.wav"; a name on a drive root such
// as "c:\memory0.wav" lands in the private per-user directory. When the exact
// name does not exist and exactly one entry of the same folder differs from it
// only in letter case, that entry's path is returned.
//
// Run from a directory without "data/" (installed), "data\X" reads the
// first of $XDG_CONFIG_HOME/PROGRAM/X, $XDG_STATE_HOME/PROGRAM/X and the
// installed share/PROGRAM/data/X beside the program, and is written as
// $XDG_STATE_HOME/PROGRAM/X (the folders made private to the user), with
// PROGRAM and data as SetFileLayout named them.
std::string MapSystemPath(const char* systemName, bool forWriting = false);

// A system name as messages should name it: the path it is read from when
// that exists; otherwise the path, or for an installed run the file's name
// and every folder that was searched for it.
std::string DescribeReadPath(const char* systemName);

// The folders "data\X" names are read from, in the order they are searched:
// "data" alone in a checkout, the three folders of the installed layout
// otherwise (an unset one left out).
std::vector<std::string> ReadFolders();

// The per-user folders of the installed layout (defaults ~/.config/PROGRAM
// and ~/.local/state/PROGRAM); empty when neither variable nor HOME is set.
std::string ConfigFolder();
std::string StateFolder();

// True when the name lies on a drive root and is therefore opened in the
// private directory, never through a symbolic link.
bool IsDriveRootName(const char* systemName);

// fopen for the system's names. Mode "rt" reads text: a CR before LF is
// dropped. Other modes behave as fopen's. Returns null (errno set) on failure.
std::FILE* OpenFile(const char* systemName, const char* mode);

// What opening a file that a user may have put in place found.
struct FileCheck {
    std::string path;       // where the name led on this file system
    bool irregular = false; // something other than a regular file stands there
    bool cut = false;       // the file is longer than the limit: only the limit is read
};

// One of the system's names opened as OpenFile(name, "rt") opens it, but
// only when it is a regular file: whatever else stands there (a FIFO, which
// would hold the program up for good, a device that never ends, a folder)
// is not read. No more than `limit` bytes of the file are read. Null, with
// errno set and `check` saying what stood there, when it is not opened.
std::FILE* OpenRegularText(const char* systemName, std::size_t limit, FileCheck* check);

// A path of this file system, as given (a command line's file), opened for
// reading in binary only when it is a regular file; null with `problem`
// ("not a regular file", or the system's reason) otherwise.
std::FILE* OpenRegularPath(const std::string& path, std::string* problem);

// The whole of the regular file at `path` (a path of this file system), at
// most `limit` bytes: opened without waiting, so that a FIFO or a device in
// its place cannot hold the caller up, and checked on the open descriptor, so
// that what was checked is what is read. False with `problem` set ("not a
// regular file", "file larger than N MB", "the file changed while it was
// read", or the system's reason) and errno as the failing call left it.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>* bytes,
                     std::string* problem);
// The same for one of the system's names, found as OpenFile finds it.
bool ReadSystemFile(const char* systemName, std::size_t limit, std::vector<std::uint8_t>* bytes,
                    std::string* problem);

// Removes the file behind one of the system's names, as it would be opened
// for writing (never the target of a symbolic link). False, errno set, when
// it could not be removed.
bool RemoveFile(const char* systemName);

// The private per-user directory for drive-root names ($XDG_RUNTIME_DIR, or
// one the layer creates with mode 0700).
std::string PrivateDirectory();

} // namespace platform
