// Where the server's pictures come from: the image files of a folder, or,
// without a folder, pictures of its own.
//
// The folder is looked at afresh each time a picture is made ready. A file
// that was not there at the previous look (added, or replaced) goes out
// next; the others go round in turn, newest first. The same picture never
// goes out twice in a row while the folder holds two that can be read.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/imageserver/ServerLog.h"

class PictureSource {
public:
    // Decoded pictures kept for the next rounds: 64 of 49152 bytes.
    static constexpr std::size_t kCachedPictures = 64;

    // An empty folder name: generated pictures.
    explicit PictureSource(std::string folder);

    // Makes ready the picture that goes out next, as the folder stands now;
    // cheap when that is still the one already made ready. False when the
    // folder holds none that can be read. Problems are logged once each.
    bool Prepare(imageserver::ServerLog& log);
    // The picture made ready (49152 bytes).
    const std::vector<std::uint8_t>& Picture() const { return ready; }
    // The picture made ready went out: the turn moves past it.
    void Sent();
    // Decoded pictures held for later turns.
    std::size_t CachedPictures() const { return cache.size(); }
    // Whether the pictures come from a folder, and the image files it held
    // at the last look.
    bool FromFolder() const { return !folder.empty(); }
    std::size_t FolderPictures() const { return present.size(); }

    // Generated picture number `turn`: soft colour rings that shift from one
    // turn to the next.
    static std::vector<std::uint8_t> Generated(std::uint32_t turn);

private:
    // A file as one version of it: a replaced file is another key.
    struct Key {
        std::string name;
        std::int64_t modified = 0;
        std::uintmax_t size = 0;
        auto operator<=>(const Key&) const = default;
    };
    struct Cached {
        std::vector<std::uint8_t> picture;
        std::uint64_t lastUse = 0;
    };

    bool Scan(std::vector<Key>* files, imageserver::ServerLog& log);
    void NoteNewFiles(const std::vector<Key>& files);
    const std::vector<std::uint8_t>* Load(const Key& file, imageserver::ServerLog& log);
    const Key* Choose(const std::vector<Key>& files, imageserver::ServerLog& log);
    const Key* NextInTurn(const std::vector<Key>& files, imageserver::ServerLog& log);

    std::string folder;
    std::uint32_t turn = 0;
    bool looked = false;
    bool folderUnreadable = false;
    std::set<Key> present;
    // Files that came while the server ran and have not gone out yet.
    std::set<Key> fresh;
    // Files refused or warned about, so that each is named once.
    std::set<Key> refused;
    std::set<Key> warned;
    std::map<Key, Cached> cache;
    std::uint64_t uses = 0;
    // The last file to go out in turn, and the last to go out at all.
    bool turnStarted = false;
    Key turnPosition;
    std::string lastSent;
    bool readyIsFile = false;
    Key readyKey;
    std::vector<std::uint8_t> ready;
};
