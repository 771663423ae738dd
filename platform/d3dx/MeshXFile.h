// Reading the X model format (text or binary) into plain arrays: triangles
// with one material each, the material list with its texture file names,
// positions, and normals and texture coordinates when the file has them.
// Nothing here trusts the file: every count is checked against the values
// actually present before anything is sized from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xfile {

// Larger files are refused before parsing; a logo is far smaller.
constexpr size_t kMaxFileBytes = 4u << 20;

struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
};

struct Material {
    float diffuse[4];   // faceColor: r, g, b, a
    float power;
    float specular[3];
    float emissive[3];
    std::string textureFile;  // empty when the material names none
};

struct Model {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;        // three per triangle
    std::vector<uint32_t> faceMaterials;  // one per triangle, indexes `materials`
    std::vector<Material> materials;
    bool hasNormals = false;
    bool hasTexCoords = false;
};

// Parses a whole file's bytes. On failure returns false and says why in `error`.
bool Parse(std::string_view bytes, Model& model, std::string& error);

} // namespace platform::xfile
