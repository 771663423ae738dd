#include "tools/imageserver/PictureSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/imageserver/PictureReader.h"

namespace fs = std::filesystem;
using imageserver::Event;

namespace {

bool IsImageName(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp";
}

template <typename Key>
bool Newer(const Key& a, const Key& b)
{
    return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
}

} // namespace

PictureSource::PictureSource(std::string pictureFolder) : folder(std::move(pictureFolder)) {}

bool PictureSource::Scan(std::vector<Key>* files, imageserver::ServerLog& log)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !IsImageName(it->path()))
            continue;
        const auto modified = it->last_write_time(fileError).time_since_epoch().count();
        const auto size = it->file_size(fileError);
        if (!fileError)
            files->push_back(Key{it->path().filename().string(), static_cast<std::int64_t>(modified), size});
    }
    if (error) {
        if (!folderUnreadable)
            log.Error(Event::Folder, "cannot read folder %s: %s", folder.c_str(), error.message().c_str());
        folderUnreadable = true;
        return false;
    }
    if (folderUnreadable)
        log.Info(Event::Folder, "folder %s can be read again", folder.c_str());
    folderUnreadable = false;
    std::sort(files->begin(), files->end(), Newer<Key>);
    return true;
}

// Only files that came after the first look count as new: the folder as the
// server found it goes round in turn.
void PictureSource::NoteNewFiles(const std::vector<Key>& files)
{
    std::set<Key> now(files.begin(), files.end());
    if (looked)
        for (const Key& file : files)
            if (present.count(file) == 0)
                fresh.insert(file);
    looked = true;
    auto gone = [&](const Key& key) { return now.count(key) == 0; };
    std::erase_if(fresh, gone);
    std::erase_if(refused, gone);
    std::erase_if(warned, gone);
    std::erase_if(cache, [&](const auto& cached) { return gone(cached.first); });
    present = std::move(now);
}

const std::vector<std::uint8_t>* PictureSource::Load(const Key& file, imageserver::ServerLog& log)
{
    if (refused.count(file) != 0)
        return nullptr;
    if (auto found = cache.find(file); found != cache.end()) {
        found->second.lastUse = ++uses;
        return &found->second.picture;
    }
    platform::image::Image image;
    platform::image::Notes notes;
    if (!DecodeImageFile((fs::path(folder) / file.name).string(), &image, &notes)) {
        refused.insert(file);
        log.Error(Event::File, "skipping %s: %s", file.name.c_str(), notes.error.c_str());
        return nullptr;
    }
    if (!notes.warnings.empty() && warned.insert(file).second)
        log.Info(Event::File, "%s: the decoder warns: %s", file.name.c_str(), notes.warnings.c_str());
    if (cache.size() >= kCachedPictures)
        cache.erase(std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        }));
    Cached& cached = cache[file];
    cached.picture = ToPicture(image);
    cached.lastUse = ++uses;
    return &cached.picture;
}

const PictureSource::Key* PictureSource::NextInTurn(const std::vector<Key>& files, imageserver::ServerLog& log)
{
    std::size_t start = 0;
    if (turnStarted)
        while (start < files.size() && !Newer(turnPosition, files[start]))
            ++start;
    const Key* repeat = nullptr;
    for (std::size_t step = 0; step < files.size(); ++step) {
        const Key& file = files[(start + step) % files.size()];
        if (!Load(file, log))
            continue;
        if (file.name != lastSent)
            return &file;
        repeat = &file;
    }
    return repeat;
}

const PictureSource::Key* PictureSource::Choose(const std::vector<Key>& files, imageserver::ServerLog& log)
{
    for (const Key& file : files) {
        if (fresh.count(file) == 0)
            continue;
        if (Load(file, log))
            return &file;
        fresh.erase(file);
    }
    return NextInTurn(files, log);
}

bool PictureSource::Prepare(imageserver::ServerLog& log)
{
    if (folder.empty()) {
        ready = Generated(turn);
        return true;
    }
    std::vector<Key> files;
    if (!Scan(&files, log))
        return false;
    NoteNewFiles(files);
    const Key* chosen = Choose(files, log);
    if (!chosen) {
        readyIsFile = false;
        return false;
    }
    if (!readyIsFile || readyKey != *chosen) {
        ready = *Load(*chosen, log);
        readyKey = *chosen;
        readyIsFile = true;
    }
    return true;
}

void PictureSource::Sent()
{
    if (folder.empty()) {
        ++turn;
        return;
    }
    if (!readyIsFile)
        return;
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
    const double centreX = 64 + 40 * std::cos(phase), centreY = 64 + 40 * std::sin(phase * 1.3);
    for (int y = 0; y < kPictureSide; ++y) {
        for (int x = 0; x < kPictureSide; ++x) {
            const double distance = std::hypot(x - centreX, y - centreY);
            const double ring = 0.5 + 0.5 * std::cos(distance * 0.25 - phase);
            std::uint8_t* pixel = &picture[(y * kPictureSide + x) * 3];
            pixel[0] = static_cast<std::uint8_t>(255 * ring);
            pixel[1] = static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::sin(phase + x * 0.05)) * ring);
            pixel[2] = static_cast<std::uint8_t>(255 * (0.5 + 0.5 * std::cos(phase + y * 0.05)));
        }
    }
    return picture;
}
