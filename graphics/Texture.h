// One platform texture: loaded from an image file, or created empty and
// filled from the system's own R, G, B canvas.
#pragma once

#include "graphics/DibCanvas.h"
#include "platform/d3d9.h"

class Texture {
public:
    Texture();
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The file's own size and format, a full mip chain, the managed pool.
    bool LoadFromFile(IDirect3DDevice9* device, const char* fileName);
    // An A8R8G8B8 texture of one level with a black canvas, uploaded.
    bool CreateDynamic(HDC dc, IDirect3DDevice9* device, int width, int height);
    // Copies the canvas rectangle into level 0 with alpha 255.
    bool Upload(IDirect3DDevice9* device, int x, int y, int w, int h);

    IDirect3DTexture9* texture;
    char fileName[260];
    DibCanvas* canvas;
    int textureWidth;
    int textureHeight;

private:
    void ReleaseTexture();
};
