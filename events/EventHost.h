// What the events and the world reach of the application that runs them:
// its window and whether it is live, the scene, the device, the music, the
// floating pictures and the image link. The application fills it; the
// events see nothing more of it.
#pragma once

#include "platform/base.h"

class World;
class RenderDevice;
class MusicPlayer;
class FloatingImageField;
class PeerLink;

class EventHost {
public:
    virtual HWND MainWindow() const = 0;
    // The program runs and is in front.
    virtual bool Live() const = 0;
    // The program runs: its shutdown has not begun.
    virtual bool Running() const = 0;
    virtual INT ScreenWidth() const = 0;
    virtual INT ScreenHeight() const = 0;
    virtual World& Scene() = 0;
    virtual RenderDevice& Device() = 0;
    virtual MusicPlayer& Music() = 0;
    virtual FloatingImageField& Pictures() = 0;
    // Null while there is no link.
    virtual PeerLink* Link() = 0;

protected:
    ~EventHost() = default;
};
