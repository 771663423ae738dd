/*
 * Picks, decodes and hands over the pictures the server sends. The caller runs Prepare, reads
 * Picture and then calls Sent; the turn stays where it is until Sent, so Prepare can be called
 * again without skipping a picture. Prepare first collects a finished decode, then looks at the
 * folder, then chooses: files in `fresh` go before the round through `files`. Load answers each
 * candidate from the cache or the refused set, or hands it to the one decoder. Key links these
 * steps, since it stands for one version of a file in each set.
 */
#include "tools/imageserver/PictureSource.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/multimedia.h"
#include "tools/imageserver/PictureReader.h"
#include "tools/imageserver/ServerSettings.h"

using imageserver::Event;
using imageserver::Printable;

namespace {

constexpr std::int64_t kNanosecondsPerMs = 1000000;

bool IsImageName(const char* name)
{
    // The last dot decides: `a.png.part` is no picture, `.hidden.png` is one, and a bare `.png`
    // has no extension.
    const char* dot = std::strrchr(name, '.');
    if (!dot || dot == name)
        return false;
    std::string extension(dot);
    // The lambda takes an unsigned char because tolower is undefined for the negative values that
    // bytes above 0x7F can have as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp";
}

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

PictureSource::PictureSource(std::string pictureFolder, std::uint32_t settle)
    : folder(std::move(pictureFolder)), settleMs(settle)
{
}

// Newest first; files of one time by name.
bool PictureSource::Newer(const Key& a, const Key& b)
{
    // Size takes no part: names are unique within one scan, so time and name already give the
    // strict order that the sort and NextInTurn's search need.
    return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
}

// `changed` is the newer of a file's modification and status-change times:
// a copy that keeps the original's modification time sets it at its end,
// which changes the other.
bool PictureSource::Settled(std::int64_t changed, std::int64_t now) const
{
    // Distance counts both ways, so a file dated far ahead goes out instead of waiting for the
    // clock to reach it. With settleMs at 1000, a change 400 ms ago or 400 ms ahead waits, one
    // 1000 ms away does not.
    return std::llabs(now - changed) >= static_cast<std::int64_t>(settleMs) * kNanosecondsPerMs;
}

// One stat a file, on the folder's descriptor: a folder of many thousand
// files is read in milliseconds.
bool PictureSource::Scan(std::vector<Key>* found, imageserver::ServerLog& log)
{
    ++folderReads;
    DIR* directory = opendir(folder.c_str());
    int error = directory ? 0 : errno;
    // Two clocks are needed: file times compare with the wall clock, while settleLookAt is a timer
    // on timeGetTime's scale, as LookAtFolder tests it.
    timespec wallClock{};
    clock_gettime(CLOCK_REALTIME, &wallClock);
    const std::int64_t now = Nanoseconds(wallClock);
    const std::uint32_t clock = timeGetTime();
    std::set<std::string> oddNow;
    settleLookDue = false;
    while (directory) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = readdir(directory);
        if (!entry) {
            error = errno;
            break;
        }
        struct stat info {};
        // With flags 0 a symbolic link is followed, so a link to a regular file counts as one. A
        // file that vanished since readdir is passed over without a line.
        if (!IsImageName(entry->d_name) || fstatat(dirfd(directory), entry->d_name, &info, 0) != 0)
            continue;
        if (!S_ISREG(info.st_mode)) {
            if (oddNow.insert(entry->d_name).second && notRegular.count(entry->d_name) == 0)
                log.Error(Event::Folder, "skipping %s: not a regular file", Printable(entry->d_name).c_str());
            continue;
        }
        if (Settled(std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)), now)) {
            found->push_back(Key{entry->d_name, Nanoseconds(info.st_mtim), static_cast<std::uintmax_t>(info.st_size)});
        } else {
            // A held-back file is missing from `found`, so NoteNewFiles treats it as gone until a
            // later scan lists it. One deadline serves all such files; any still too young by then
            // sets it again.
            settleLookDue = true;
            settleLookAt = clock + settleMs;
        }
    }
    if (directory)
        closedir(directory);
    // A read that broke off may have filled `found` in part. Returning false makes LookAtFolder
    // drop it, so the earlier lists and the cache stay as they were.
    if (error != 0) {
        if (!folderUnreadable)
            log.Error(Event::Folder, "cannot read folder %s: %s", Printable(folder).c_str(), std::strerror(error));
        folderUnreadable = true;
        return false;
    }
    if (folderUnreadable)
        log.Info(Event::Folder, "folder %s can be read again", Printable(folder).c_str());
    folderUnreadable = false;
    // Replacing the set, rather than adding to it, lets a name that went away and came back be
    // logged again.
    notRegular = std::move(oddNow);
    std::sort(found->begin(), found->end(), Newer);
    return true;
}

// The folder is read when it may have changed: a sign from the watch, a
// held-back file's second, the minute's full look, or a folder that could
// not be read before.
bool PictureSource::LookAtFolder(imageserver::ServerLog& log)
{
    const std::uint32_t clock = timeGetTime();
    if (!watch)
        watch = std::make_unique<FolderWatch>();
    // A watch started now knows nothing of what came before it.
    bool changed = false;
    if (!watch->Watching()) {
        std::string error;
        if (!watch->Start(folder, &error) && !looked)
            log.Info(Event::Folder, "cannot watch folder %s for changes (%s); reading it at every look",
                     Printable(folder).c_str(), error.c_str());
        changed = true;
    }
    // Changed stands first so that short-circuiting cannot skip the call when `changed` is already
    // true.
    changed = watch->Changed() || changed;
    if (looked && !changed && !folderUnreadable && !imageserver::Due(clock, nextFullLook) &&
        !(settleLookDue && imageserver::Due(clock, settleLookAt)))
        return true;
    std::vector<Key> found;
    if (!Scan(&found, log))
        return false;
    nextFullLook = clock + kFullLookMs;
    // Has to run before the move below empties `found`.
    NoteNewFiles(found);
    files = std::move(found);
    return true;
}

// Only files that came after the first look count as new: the folder as the
// server found it goes round in turn.
void PictureSource::NoteNewFiles(const std::vector<Key>& found)
{
    std::set<Key> now(found.begin(), found.end());
    if (looked)
        for (const Key& file : found)
            if (present.count(file) == 0)
                fresh.insert(file);
    looked = true;
    // Dropping vanished keys keeps these records no larger than the folder. A replaced file has a
    // new time or size, so its old refusal, warning and pixels go with the old key.
    auto gone = [&](const Key& key) { return now.count(key) == 0; };
    std::erase_if(fresh, gone);
    std::erase_if(refused, gone);
    std::erase_if(warned, gone);
    std::erase_if(cache, [&](const auto& cached) { return gone(cached.first); });
    // Comes last because `gone` looks its keys up in `now`.
    present = std::move(now);
}

// A decode that finished goes to the cache, or among the refused files with
// one line on the log; a file that changed meanwhile is decoded again when
// its turn comes.
void PictureSource::CollectDecoded(imageserver::ServerLog& log)
{
    DecodeThread::Result result;
    // Take runs before the lookup in `present`, so a result whose file has gone or been replaced
    // is taken from the decoder and dropped.
    if (!decoder || !decoder->Take(&result) || present.count(decoding) == 0)
        return;
    const Key& file = decoding;
    // The file is neither cached nor refused here, which is what lets Load start another decode
    // for it.
    if (result.passing) {
        log.Error(Event::File, "cannot read %s for now: %s; trying again at its turn", Printable(file.name).c_str(),
                  result.notes.error.c_str());
        return;
    }
    if (!result.decoded || result.notes.truncated) {
        refused.insert(file);
        if (result.decoded)
            log.Error(Event::File, "skipping %s: it ends before its image does", Printable(file.name).c_str());
        else
            log.Error(Event::File, "skipping %s: %s", Printable(file.name).c_str(), result.notes.error.c_str());
        return;
    }
    if (!result.notes.warnings.empty() && warned.insert(file).second)
        log.Info(Event::File, "%s: the decoder warns: %s", Printable(file.name).c_str(), result.notes.warnings.c_str());
    // Room is made before the insertion, so the map never exceeds kCachedPictures. `ready` is a
    // separate copy and outlives the eviction of its entry.
    if (cache.size() >= kCachedPictures)
        cache.erase(std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        }));
    Cached& cached = cache[file];
    cached.picture = std::move(result.picture);
    cached.lastUse = ++uses;
}

PictureSource::Offer PictureSource::Load(const Key& file)
{
    if (refused.count(file) != 0)
        return Offer::Refused;
    if (auto found = cache.find(file); found != cache.end()) {
        found->second.lastUse = ++uses;
        return Offer::Ready;
    }
    if (!decoder)
        decoder = std::make_unique<DecodeThread>();
    // Pending also covers a decoder busy with another file; this one then starts at a later call.
    // `decoding` changes only with a start, because CollectDecoded files the result under it.
    if (!decoder->Busy()) {
        decoding = file;
        decoder->Start(folder + "/" + file.name);
    }
    return Offer::Pending;
}

PictureSource::Choice PictureSource::NextInTurn(bool orAnother)
{
    // The files are newest first: the turn goes on with the first one older
    // than where it stands.
    std::size_t start = 0;
    // With times 50, 40, 30, 20 and the turn at 40, the search gives index 2, the file of time 30,
    // even if the file of time 40 has been deleted. Past the oldest it gives 4, which the modulo
    // below turns into 0, the newest.
    if (turnStarted)
        start = static_cast<std::size_t>(
            std::partition_point(files.begin(), files.end(), [&](const Key& file) { return !Newer(turnPosition, file); }) -
            files.begin());
    Choice repeat;
    bool pending = false;
    for (std::size_t step = 0; step < files.size(); ++step) {
        const Key& file = files[(start + step) % files.size()];
        switch (Load(file)) {
        case Offer::Ready:
            // The picture sent last is kept only as a fallback, while the loop looks for one with
            // another name.
            if (file.name != lastSent)
                return Choice{&file, false};
            repeat.file = &file;
            break;
        case Offer::Pending:
            if (!orAnother)
                return Choice{nullptr, true};
            pending = true;
            break;
        case Offer::Refused:
            break;
        }
    }
    repeat.pending = !repeat.file && pending;
    return repeat;
}

PictureSource::Choice PictureSource::Choose(bool orAnother)
{
    std::vector<const Key*> newest;
    for (const Key& file : fresh)
        newest.push_back(&file);
    // The set is ordered by name first, as Key declares its members, so newest first takes a sort
    // of its own.
    std::sort(newest.begin(), newest.end(), [](const Key* a, const Key* b) { return Newer(*a, *b); });
    bool pending = false;
    for (const Key* file : newest) {
        const Offer offer = Load(*file);
        if (offer == Offer::Ready)
            return Choice{file, false};
        if (offer == Offer::Refused) {
            // Erasing from a std::set leaves pointers to its other elements valid, so the loop can
            // go on through `newest`.
            fresh.erase(*file);
        } else if (!orAnother) {
            return Choice{nullptr, true};
        } else {
            pending = true;
        }
    }
    Choice next = NextInTurn(orAnother);
    next.pending = next.pending || (!next.file && pending);
    return next;
}

PictureSource::State PictureSource::Prepare(imageserver::ServerLog& log, bool orAnother)
{
    if (folder.empty()) {
        ready = Generated(turn);
        return State::Ready;
    }
    CollectDecoded(log);
    // Another picture may step in only once the running decode has used up its grace: at 40 ms
    // Prepare still answers Decoding, at 120 ms a cached picture can go out.
    orAnother = orAnother && decoder && decoder->BusyForMs() >= kDecodeGraceMs;
    const Choice chosen = LookAtFolder(log) ? Choose(orAnother) : Choice{};
    if (!chosen.file) {
        // Keeps Sent from moving the turn for a picture that was not offered.
        readyIsFile = false;
        return chosen.pending ? State::Decoding : State::None;
    }
    if (!readyIsFile || readyKey != *chosen.file) {
        // The entry exists: Load answers Ready only for a cached key, and nothing is evicted
        // between that answer and this copy.
        ready = cache[*chosen.file].picture;
        readyKey = *chosen.file;
        readyIsFile = true;
    }
    return State::Ready;
}

void PictureSource::Sent()
{
    if (folder.empty()) {
        ++turn;
        return;
    }
    if (!readyIsFile)
        return;
    // A fresh file goes out beside the round and leaves turnPosition alone: after 40, a new file
    // of time 60 goes out, then 30 follows.
    if (fresh.erase(readyKey) == 0) {
        turnPosition = readyKey;
        turnStarted = true;
    }
    lastSent = readyKey.name;
}

std::vector<std::uint8_t> PictureSource::Generated(std::uint32_t turn)
{
    std::vector<std::uint8_t> picture(kPictureSide * kPictureSide * 3);
    const double phase = turn * 0.7;
    // The centre stays between 24 and 104 on both axes; the factor 1.3 keeps it from running on a
    // plain circle.
    const double centreX = 64 + 40 * std::cos(phase), centreY = 64 + 40 * std::sin(phase * 1.3);
    for (int y = 0; y < kPictureSide; ++y) {
        for (int x = 0; x < kPictureSide; ++x) {
            const double distance = std::hypot(x - centreX, y - centreY);
            // `ring` lies between 0 and 1, so the products below fit a byte. Bright rings are
            // about 25 pixels apart (2π / 0.25) and move outwards as the phase grows.
            const double ring = 0.5 + 0.5 * std::cos(distance * 0.25 - phase);
            std::uint8_t* pixel = &picture[(y * kPictureSide + x) * 3];
            pixel[0] = static_cast<std::uint8_t>(255 * ring);
            pixel[1] = static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::sin(phase + x * 0.05)) * ring);
            pixel[2] = static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::cos(phase + y * 0.05)));
        }
    }
    return picture;
}
