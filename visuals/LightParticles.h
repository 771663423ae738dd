// The fixed pool of glowing dots the dissolving tree sheds: additive,
// screen-space squares that shrink and dim as they age.
#pragma once

#include <memory>

#include "graphics/Matrix4.h"
#include "graphics/Texture.h"

struct LightParticle {
    float x;          // centre, screen pixels from the left
    float y;          // centre, screen pixels from the top
    float halfSize;   // half the edge at full life, pixels
    int life;         // frames left; below 1 the slot is free
    int maxLife;      // frames at birth; -1: never ages
};

struct ParticleVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

class LightParticles {
public:
    static constexpr int kPoolSize = 4096;
    // Marks a particle that never ages and always shows at full size.
    static constexpr int kAgeless = -1;

    LightParticles();
    ~LightParticles();

    bool Init(IDirect3DDevice9* device);
    // Takes the first free slot; false (and nothing changes) when all are alive.
    bool Spawn(const LightParticle& particle);
    // Neither argument is read.
    void Update(IDirect3DDevice9* device, const Matrix4& matrix);
    void Draw(IDirect3DDevice9* device, const Matrix4& matrix);

    ParticleVertex quad[4];
    std::unique_ptr<LightParticle[]> pool;
    Texture firstLight;
    Texture otherLight;

private:
    void SetOpeningStates(IDirect3DDevice9* device);
    void SetClosingStates(IDirect3DDevice9* device);
    void DrawParticle(IDirect3DDevice9* device, const LightParticle& particle);
};
