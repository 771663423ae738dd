// The pool of 24 floating images: one started every 19 calls of Spawn with
// the latest picture, each reused once it has sunk past the bottom edge.
#pragma once

#include <memory>

#include "visuals/FloatingImage.h"

constexpr int kFloatingImageCount = 24;

class FloatingImageField {
public:
    FloatingImageField();
    ~FloatingImageField();

    bool Init(HDC dc, RenderDevice* renderDevice, int width, int height);
    void Update();
    // True when an image took the picture.
    bool Spawn(IDirect3DDevice9* device, const BYTE* picture);
    void Draw(IDirect3DDevice9* device);
    void Release();

    std::unique_ptr<FloatingImage[]> images;
    INT spawnCounter;
};

// The program's one field, made on first use and destroyed at exit.
FloatingImageField& TheFloatingImageField();
