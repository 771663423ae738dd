// The classes CoCreateInstance knows, their identifiers, and the text
// conversion the loader's names pass through.
#include "platform/dmusic.h"
#include "platform/faults.h"
#include "platform/sound/dmusic/Loader.h"
#include "platform/sound/dmusic/Performance.h"

// Our own identifiers, except the wave class's, which the system names.
const CLSID CLSID_DirectMusicPerformance = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x01, 0, 0, 0, 0, 0, 0x01}};
const CLSID CLSID_DirectMusicLoader = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x01, 0, 0, 0, 0, 0, 0x02}};
const CLSID CLSID_DirectMusicSegment = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x01, 0, 0, 0, 0, 0, 0x03}};
const CLSID CLSID_DirectSoundWave = {0x8A667154, 0xF9CB, 0x11D2, {0xAD, 0x8A, 0x00, 0x60, 0xB0, 0x57, 0x5A, 0xBC}};
const IID IID_IDirectMusicPerformance8 = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x02, 0, 0, 0, 0, 0, 0x01}};
const IID IID_IDirectMusicLoader8 = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x02, 0, 0, 0, 0, 0, 0x02}};
const IID IID_IDirectMusicSegment8 = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x02, 0, 0, 0, 0, 0, 0x03}};
const GUID GUID_DirectMusicAllTypes = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x03, 0, 0, 0, 0, 0, 0x01}};
const GUID GUID_PerfMasterTempo = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x03, 0, 0, 0, 0, 0, 0x02}};
const GUID GUID_PerfMasterVolume = {0x51756f72, 0x0d01, 0x4d75, {0x90, 0x03, 0, 0, 0, 0, 0, 0x03}};

namespace platform::sound {

// Hands out the counter itself, not a copy, so callers raise and lower the one count kept here
// through the reference.
int& LiveDirectMusicObjects()
{
    static int live = 0;
    return live;
}

} // namespace platform::sound

// Clears the caller's pointer before the other checks, so a failure after that leaves null there.
// Only the performance and loader classes can be made; the segment and wave identifiers fall
// through to REGDB_E_CLASSNOTREG.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!platform::ComInitialized())
        return CO_E_NOTINITIALIZED;
    if (outer || !(context & CLSCTX_INPROC_SERVER))
        return E_INVALIDARG;
    if (platform::faults::Active("com.CoCreateInstance"))
        return REGDB_E_CLASSNOTREG;
    if (classId == CLSID_DirectMusicPerformance) {
        // Matching the interface before the object is made means a refusal leaves nothing to
        // release.
        if (!(interfaceId == IID_IDirectMusicPerformance8))
            return E_NOINTERFACE;
        *object = static_cast<IDirectMusicPerformance8*>(new platform::sound::Performance());
        return S_OK;
    }
    if (classId == CLSID_DirectMusicLoader) {
        if (!(interfaceId == IID_IDirectMusicLoader8))
            return E_NOINTERFACE;
        *object = static_cast<IDirectMusicLoader8*>(new platform::sound::Loader());
        return S_OK;
    }
    return REGDB_E_CLASSNOTREG;
}

// Widens byte by byte, so 0xE9 becomes 0x00E9 whatever the locale. Returns the number of
// characters, or 0 on failure; a wideLength of 0 only asks for the size needed: "abc" with a
// length of -1 gives 4. An explicit length adds no terminator.
int MultiByteToWideChar(UINT codePage, DWORD, const char* text, int textLength, WCHAR* wide, int wideLength)
{
    if (codePage != CP_ACP || !text || wideLength < 0)
        return 0;
    // A length of -1 takes the text with its terminator.
    const int count = textLength < 0 ? static_cast<int>(std::char_traits<char>::length(text)) + 1 : textLength;
    if (wideLength == 0)
        return count;
    if (!wide || wideLength < count)
        return 0;
    // The step through unsigned char keeps bytes from 0x80 up from being sign-extended where char
    // is signed.
    for (int i = 0; i < count; ++i)
        wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    return count;
}
