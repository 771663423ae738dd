#include "platform/sound/dmusic/Loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/sound/WavFile.h"
#include "platform/sound/dmusic/Segment.h"

namespace platform::sound {
namespace {

// Back from the identity code page; false for a character it never makes.
bool ToNarrow(const WCHAR* wide, std::string* text)
{
    text->clear();
    for (; *wide; ++wide) {
        if (static_cast<std::uint32_t>(*wide) > 0xFF)
            return false;
        text->push_back(static_cast<char>(*wide));
    }
    return true;
}

bool IsAbsolute(const std::string& name)
{
    return IsDriveRootName(name.c_str()) || (!name.empty() && (name[0] == '/' || name[0] == '\\'));
}

bool IsCurrentDirectory(const std::string& directory)
{
    struct stat folder {};
    struct stat current {};
    return stat(directory.c_str(), &folder) == 0 && stat(".", &current) == 0 && folder.st_dev == current.st_dev &&
           folder.st_ino == current.st_ino;
}

// A relative name is looked up in the search directory. The directory is a
// path of this file system, kept as it is: a backslash in it belongs to a
// folder's name. Only the system name is mapped. In the current directory,
// where the music player puts the search, the file layer resolves the name
// itself, exactly as it did when the file was written.
std::FILE* OpenInSearchDirectory(const std::string& directory, const std::string& name)
{
    if (directory.empty() || IsAbsolute(name) || IsCurrentDirectory(directory))
        return OpenFile(name.c_str(), "rb");
    std::string path = directory + "/" + name;
    for (std::size_t i = directory.size(); i < path.size(); ++i)
        if (path[i] == '\\')
            path[i] = '/';
    return std::fopen(path.c_str(), "rb");
}

// Segments are made of 16-bit sound only: what the voice memory writes.
HRESULT ReadSegmentSound(std::FILE* file, std::shared_ptr<const PcmSound>* out)
{
    if (!file)
        return DMUS_E_LOADER_FAILEDOPEN;
    auto sound = std::make_shared<PcmSound>();
    const bool read = ReadPcmWav(file, sound.get(), nullptr);
    std::fclose(file);
    if (!read || sound->bitsPerSample != 16)
        return DMUS_E_UNSUPPORTED_STREAM;
    *out = std::move(sound);
    return S_OK;
}

} // namespace

HRESULT Loader::SetSearchDirectory(REFGUID, WCHAR* path, BOOL)
{
    std::string directory;
    if (!path || !ToNarrow(path, &directory))
        return E_INVALIDARG;
    if (faults::Active("dmusic.SetSearchDirectory"))
        return E_FAIL;
    searchDirectory = directory;
    return S_OK;
}

HRESULT Loader::CollectGarbage()
{
    return S_OK;
}

HRESULT Loader::ClearCache(REFGUID)
{
    return S_OK;
}

HRESULT Loader::ReleaseObjectByUnknown(IUnknown* object)
{
    return object ? S_OK : E_POINTER;
}

HRESULT Loader::LoadObjectFromFile(REFGUID classId, REFIID interfaceId, WCHAR* path, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    std::string name;
    if (!path || !ToNarrow(path, &name) || name.empty())
        return E_INVALIDARG;
    if (!(classId == CLSID_DirectMusicSegment))
        return REGDB_E_CLASSNOTREG;
    if (!(interfaceId == IID_IDirectMusicSegment8))
        return E_NOINTERFACE;
    if (faults::Active("dmusic.LoadObjectFromFile"))
        return DMUS_E_LOADER_FAILEDOPEN;
    std::shared_ptr<const PcmSound> sound;
    if (const HRESULT read = ReadSegmentSound(OpenInSearchDirectory(searchDirectory, name), &sound); FAILED(read))
        return read;
    *object = static_cast<IDirectMusicSegment8*>(new Segment(std::move(sound)));
    return S_OK;
}

} // namespace platform::sound
