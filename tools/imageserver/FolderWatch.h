// Tells whether a folder may have changed since the last question, through
// inotify, so that a large folder is read again only when it did. Without
// inotify (its limits reached, a file system that does not report changes)
// every question answers yes.
#pragma once

#include <string>

class FolderWatch {
public:
    FolderWatch() = default;
    ~FolderWatch();
    FolderWatch(FolderWatch&& other) noexcept;
    FolderWatch& operator=(FolderWatch&& other) noexcept;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Starts watching; false with `error` set when the folder cannot be
    // watched.
    bool Start(const std::string& folder, std::string* error);
    bool Watching() const { return fd >= 0; }
    // Whether anything happened in the folder since the last call (always
    // true when not watching). A folder that was removed or moved ends the
    // watch.
    bool Changed();

private:
    void Stop();

    int fd = -1;
};
