#include "tools/imageserver/PictureSource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tools/imageserver/ImageDecoder.h"

namespace fs = std::filesystem;

namespace {

bool IsImageName(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp";
}

} // namespace

PictureSource::PictureSource(std::string pictureFolder) : folder(std::move(pictureFolder)) {}

std::vector<PictureSource::Entry> PictureSource::Scan(std::FILE* log) const
{
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || !IsImageName(it->path()))
            continue;
        const auto modified = it->last_write_time(fileError).time_since_epoch().count();
        const auto size = it->file_size(fileError);
        if (!fileError)
            entries.push_back(Entry{it->path().filename().string(), static_cast<std::int64_t>(modified), size});
    }
    if (error && log)
        std::fprintf(log, "quorin-imageserver: cannot read folder %s: %s\n", folder.c_str(), error.message().c_str());
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.modified != b.modified ? a.modified > b.modified : a.name < b.name;
    });
    return entries;
}

const PictureSource::Decoded& PictureSource::Load(const Entry& entry, std::FILE* log)
{
    Decoded& decoded = cache[entry.name];
    if (decoded.loaded && decoded.modified == entry.modified && decoded.size == entry.size)
        return decoded;
    decoded = Decoded{true, entry.modified, entry.size, false, {}};
    RgbImage image;
    std::string error;
    if (DecodeImageFile((fs::path(folder) / entry.name).string(), &image, &error)) {
        decoded.picture = ToPicture(image);
        decoded.usable = true;
    } else if (log) {
        std::fprintf(log, "quorin-imageserver: skipping %s: %s\n", entry.name.c_str(), error.c_str());
    }
    return decoded;
}

void PictureSource::ForgetRemoved(const std::vector<Entry>& entries)
{
    std::erase_if(cache, [&](const auto& cached) {
        return std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == cached.first; });
    });
}

bool PictureSource::Next(std::vector<std::uint8_t>* picture, std::FILE* log)
{
    if (folder.empty()) {
        *picture = Generated(turn++);
        return true;
    }
    const std::vector<Entry> entries = Scan(log);
    ForgetRemoved(entries);
    if (entries.empty())
        return false;
    // A file newer than any seen so far goes out next; then the round goes
    // on from the newest.
    if (entries.front().modified > newestTime ||
        (entries.front().modified == newestTime && entries.front().name != newestSeen)) {
        newestTime = entries.front().modified;
        newestSeen = entries.front().name;
        turn = 0;
    }
    for (std::size_t tried = 0; tried < entries.size(); ++tried) {
        const Entry& entry = entries[turn++ % entries.size()];
        const Decoded& decoded = Load(entry, log);
        if (decoded.usable) {
            *picture = decoded.picture;
            return true;
        }
    }
    return false;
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
