// Where the server's pictures come from: the image files of a folder, or,
// without a folder, pictures of its own.
//
// A file that was not there at the previous look (added, or replaced) goes
// out next; the others go round in turn, newest first. The same picture
// never goes out twice in a row while the folder holds two that can be read.
//
// The folder is read again when inotify tells of a change, and every minute
// whatever it tells; without inotify, at every look. A file changed within
// the last second (its data, or its times, as a copy that keeps them sets
// them at its end) may be still being written, and waits for a later look;
// one whose decoder finds it ends too soon is not sent. Files are decoded one
// at a time off the caller's thread, within the picture budget.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/imageserver/DecodeThread.h"
#include "tools/imageserver/FolderWatch.h"
#include "tools/imageserver/ServerLog.h"

class PictureSource {
public:
    // Decoded pictures kept for the next rounds: 64 of 49152 bytes.
    static constexpr std::size_t kCachedPictures = 64;
    // The full look that does not wait for a sign of change.
    static constexpr std::uint32_t kFullLookMs = 60000;
    // How long a file must stay untouched before it goes out.
    static constexpr std::uint32_t kSettleMs = 1000;
    // How long a decode keeps its turn before a picture that is ready takes
    // it (real time: a normal picture decodes well within it).
    static constexpr std::uint32_t kDecodeGraceMs = 100;

    enum class State {
        Ready,    // a picture is made ready
        Decoding, // the one due next is being decoded
        None,     // the folder holds none that can be read
    };

    // An empty folder name: generated pictures. `settleMs`: how long a
    // changed file waits.
    explicit PictureSource(std::string folder, std::uint32_t settleMs = kSettleMs);

    // Makes ready the picture that goes out next, as the folder stands now;
    // cheap when that is still the one already made ready. With
    // `orAnother`, a picture that is decoded already takes the turn of one
    // whose decode has had its grace. Problems are logged once each.
    State Prepare(imageserver::ServerLog& log, bool orAnother = false);
    // The picture made ready (49152 bytes).
    const std::vector<std::uint8_t>& Picture() const { return ready; }
    // The picture made ready went out: the turn moves past it.
    void Sent();
    // Decoded pictures held for later turns.
    std::size_t CachedPictures() const { return cache.size(); }
    // Whether the pictures come from a folder, which one, and the image
    // files it held at the last look.
    bool FromFolder() const { return !folder.empty(); }
    const std::string& Folder() const { return folder; }
    std::size_t FolderPictures() const { return present.size(); }
    // How often the folder was read, since the start.
    std::uint64_t FolderReads() const { return folderReads; }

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
    static bool Newer(const Key& a, const Key& b);
    struct Cached {
        std::vector<std::uint8_t> picture;
        std::uint64_t lastUse = 0;
    };
    enum class Offer { Ready, Pending, Refused };
    struct Choice {
        const Key* file = nullptr;
        bool pending = false;
    };

    bool LookAtFolder(imageserver::ServerLog& log);
    bool Scan(std::vector<Key>* found, imageserver::ServerLog& log);
    bool Settled(std::int64_t changed, std::int64_t now) const;
    void NoteNewFiles(const std::vector<Key>& found);
    void CollectDecoded(imageserver::ServerLog& log);
    Offer Load(const Key& file);
    Choice Choose(bool orAnother);
    Choice NextInTurn(bool orAnother);

    std::string folder;
    std::uint32_t settleMs;
    std::uint32_t turn = 0;
    // Made at the first look, so that a source can still be moved before.
    std::unique_ptr<FolderWatch> watch;
    std::unique_ptr<DecodeThread> decoder;
    Key decoding;
    bool looked = false;
    bool folderUnreadable = false;
    std::uint32_t nextFullLook = 0;
    // A held-back file is looked at again when it may have settled.
    bool settleLookDue = false;
    std::uint32_t settleLookAt = 0;
    std::uint64_t folderReads = 0;
    // The files that can go out, newest first.
    std::vector<Key> files;
    std::set<Key> present;
    // Files that came while the server ran and have not gone out yet.
    std::set<Key> fresh;
    // Files refused or warned about, and picture names that are no regular
    // file (a FIFO, a folder, a device), so that each is named once.
    std::set<Key> refused;
    std::set<std::string> notRegular;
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
