// The loader: reads segments from WAV files, names resolved as the layer's
// files are, against the search directory. It keeps no cache, so a file
// rewritten under a name already loaded is always read anew.
#pragma once

#include <string>

#include "platform/dmusic.h"
#include "platform/sound/dmusic/ComObject.h"

namespace platform::sound {

class Loader : public ComObject<IDirectMusicLoader8> {
public:
    HRESULT SetSearchDirectory(REFGUID classId, WCHAR* path, BOOL clear) override;
    HRESULT CollectGarbage() override;
    HRESULT ClearCache(REFGUID classId) override;
    HRESULT ReleaseObjectByUnknown(IUnknown* object) override;
    HRESULT LoadObjectFromFile(REFGUID classId, REFIID interfaceId, WCHAR* path, void** object) override;

private:
    std::string searchDirectory;
};

} // namespace platform::sound
