// Where the server's pictures come from: the image files of a folder, newest
// first and in turn, looked at afresh before every picture so that new files
// are picked up at once; or, without a folder, pictures of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class PictureSource {
public:
    // An empty folder name: generated pictures.
    explicit PictureSource(std::string folder);

    // The next picture (49152 bytes); false when the folder holds none that
    // can be read. Problems with single files are noted once, on `log`.
    bool Next(std::vector<std::uint8_t>* picture, std::FILE* log);

    // Generated picture number `turn`: soft colour rings that shift from one
    // turn to the next.
    static std::vector<std::uint8_t> Generated(std::uint32_t turn);

private:
    struct Entry {
        std::string name;
        std::int64_t modified = 0;
        std::uintmax_t size = 0;
    };
    struct Decoded {
        bool loaded = false;
        std::int64_t modified = 0;
        std::uintmax_t size = 0;
        bool usable = false;
        std::vector<std::uint8_t> picture;
    };

    std::vector<Entry> Scan(std::FILE* log) const;
    const Decoded& Load(const Entry& entry, std::FILE* log);
    void ForgetRemoved(const std::vector<Entry>& entries);

    std::string folder;
    std::uint32_t turn = 0;
    std::string newestSeen;
    std::int64_t newestTime = 0;
    std::map<std::string, Decoded> cache;
};
