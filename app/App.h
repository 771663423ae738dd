// The application object: the window, the start-up sequence, the frame
// timer and the dispatch of the messages the other parts depend on.
#pragma once

#include <memory>
#include <string>

#include "app/FrameStats.h"
#include "app/LateFrames.h"
#include "app/VenueHours.h"
#include "app/VoiceLevel.h"
#include "audio/MusicPlayer.h"
#include "audio/WaveCapture.h"
#include "common/Window.h"
#include "events/EventHost.h"
#include "graphics/RenderDevice.h"
#include "status/StatusRecorder.h"
#include "status/StatusServer.h"

class World;

class FloatingImageField;
class PeerLink;

class App : public Window, public EventHost {
public:
    App();
    ~App() override;
    void Tick() override;
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLoopEnd() override;

    bool Init(HINSTANCE hinstance, int cmdShow);
    void Shutdown();

    // The step of Init that failed and what failed in it, for the one line
    // the entry point prints; empty after a successful Init.
    const std::string& StartupFailure() const { return startupFailure; }

    // What the events reach of the application.
    HWND MainWindow() const override { return hwnd; }
    bool Live() const override { return running && active; }
    bool Running() const override { return running != 0; }
    INT ScreenWidth() const override { return width; }
    INT ScreenHeight() const override { return height; }
    World& Scene() override { return *world; }
    RenderDevice& Device() override { return renderDevice; }
    MusicPlayer& Music() override { return musicPlayer; }
    FloatingImageField& Pictures() override { return *floatingImages; }
    PeerLink* Link() override { return peerLink.get(); }

    INT width;
    INT height;
    BYTE running;
    DWORD framePeriod;
    RenderDevice renderDevice;
    MusicPlayer musicPlayer;
    WaveCapture waveCapture;
    std::unique_ptr<PeerLink> peerLink; // only when the configuration file exists
    World* world;
    FloatingImageField* floatingImages;
    VenueHours venueHours; // opening hours; open all the time without them

private:
    bool Fail(const char* step);
    bool StartStatus();
    void PublishStatus(DWORD frameStart, DWORD period);
    bool StartFloatingImages();
    bool StartNetwork();
    void HandleCaptureBlock(WAVEHDR* header);
    void OnActivation(bool gained);
    void ForgetVoicesAtCycleEnd();

    std::string startupFailure;
    FrameStats frameStats;
    LateFrames lateFrames;
    bool focusLost = false;
    QuietVoiceHint quietVoiceHint;
    bool visitorHeard = false; // the tree has left waiting since the voices were last forgotten
    // Only with --status.
    StatusServer status;
    StatusRecorder statusRecorder;
};

// Starts the process-wide frame clock afresh, as at program start (tests).
void ResetFrameClock();
