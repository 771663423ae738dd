#include "events/World.h"

#include <new>
#include <string>

#include "events/EventHost.h"
#include "graphics/RenderDevice.h"
#include "audio/SoundSegment.h"
#include "audio/Spectrum.h"
#include "audio/VoiceMemory.h"
#include "events/FadeQuad.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "tree/Tree.h"
#include "visuals/CreditSprite.h"
#include "visuals/Ground.h"
#include "visuals/LightParticles.h"
#include "visuals/Logo.h"
#include "visuals/TitleSprite.h"

namespace {

// Each part is stored as soon as it exists, so a failing Init leaves it for
// the next Teardown.
template <typename Part>
bool Make(std::unique_ptr<Part>& field)
{
    field.reset(new (std::nothrow) Part());
    return field != nullptr;
}

// An overlay stops at its image or, once the image has loaded, at its
// platform sprite: the line names the step that failed.
template <typename Overlay>
std::string OverlayFailure(const std::unique_ptr<Overlay>& overlay, const char* part, const std::string& imageFailed,
                           const char* spriteFailed)
{
    if (!overlay)
        return std::string("no memory for ") + part;
    return overlay->picture.texture ? spriteFailed : imageFailed;
}

// "cannot load the WHAT PATH", with the file where it was looked for.
std::string CannotLoad(const char* what, const char* systemName)
{
    return std::string("cannot load the ") + what + " " + platform::DescribeReadPath(systemName);
}

} // namespace

World::World() : app(nullptr), samples{} {}

World::~World()
{
    Teardown();
}

// The failing part names itself (and its file) in the note the program
// prints; what the lower layer noted is kept as the reason.
bool World::Fail(const std::string& what)
{
    const std::string reason = platform::LastFailure();
    platform::NoteFailure(reason.empty() ? what : what + " (" + reason + ")");
    return false;
}

bool World::Init(EventHost* owner, int width, int height)
{
    app = owner;
    IDirect3DDevice9* device = app->Device().device;
    RenderDevice* renderDevice = &app->Device();
    platform::ClearFailure();
    if (!Make(lightParticles))
        return Fail("no memory for the light particles");
    if (!lightParticles->Init(device))
        return Fail(LightFailure());
    if (!Make(ground) || !ground->Init(device))
        return Fail("no memory for the ground");
    if (!Make(voiceMemory))
        return Fail("no memory for the voice memory");
    if (!Make(spectrum) || !spectrum->Init(1 << 12))
        return Fail("no memory for the voice spectrum");
    platform::ClearFailure();
    if (!Make(tree) || !tree->Init(this, device))
        return Fail("cannot start the tree with its material " + platform::DescribeReadPath("data\\spheremap.bmp"));
    if (!Make(soundSegment))
        return Fail("no memory for the sound segment");
    platform::ClearFailure();
    if (!Make(titleSprite) || !titleSprite->Init(renderDevice, width, height))
        return Fail(OverlayFailure(titleSprite, "the title sprite", CannotLoad("title image", "data\\title.png"),
                                   "cannot make the sprite of the title image"));
    platform::ClearFailure();
    if (!Make(logo) || !logo->Init(device))
        return Fail(CannotLoad("logo model", "data\\logo.x"));
    platform::ClearFailure();
    if (!Make(creditSprite) || !creditSprite->Init(renderDevice, width, height))
        return Fail(OverlayFailure(creditSprite, "the credit sprite",
                                   CannotLoad("credit image", "data\\CopyRight.png"),
                                   "cannot make the sprite of the credit image"));
    return BuildFadeQuad(width, height);
}

// The particles load their two lights in order; the first one missing is the culprit.
std::string World::LightFailure() const
{
    if (!lightParticles->pool)
        return "no memory for the light particles";
    return CannotLoad("light image", lightParticles->firstLight.texture ? "data\\light2.bmp" : "data\\light1.bmp");
}

// The quad is made while a device context of the back buffer is held; the
// context is given back whatever the quad's outcome.
bool World::BuildFadeQuad(int width, int height)
{
    IDirect3DSurface9* backBuffer = app->Device().backBuffer;
    HDC dc = nullptr;
    if (!backBuffer || FAILED(backBuffer->GetDC(&dc)))
        return Fail("no device context of the back buffer for the fade quad");
    const bool made = Make(fadeQuad) && fadeQuad->Init(dc, app->Device().device, width, height);
    backBuffer->ReleaseDC(dc);
    return made ? true : Fail("no memory for the fade quad");
}

void World::Teardown()
{
    lightParticles.reset();
    ground.reset();
    voiceMemory.reset();
    spectrum.reset();
    tree.reset();
    soundSegment.reset();
    titleSprite.reset();
    logo.reset();
    fadeQuad.reset();
    creditSprite.reset();
}

bool World::PlayVoiceMemory()
{
    return ::PlayVoiceMemory(*voiceMemory, soundSegment, app->Music());
}

int World::ScreenWidth() const
{
    return app->ScreenWidth();
}

int World::ScreenHeight() const
{
    return app->ScreenHeight();
}

World& TheWorld()
{
    static World world;
    return world;
}
