/*
 * Turns the bytes of an X file into one flat triangle model. BodyTokens chooses a text or binary
 * token source from the header, Parser builds a tree of Nodes from the tokens, and Builder walks
 * the tree, carrying frame matrices down to the meshes and appending their vertices, triangles and
 * materials to the Model. Builder reads a node's numbers through Values, which checks counts and
 * indices before they size or address anything. Each stage keeps an error text and answers false,
 * and Parse passes the text on with an empty model.
 */
#include "platform/d3dx/MeshXFile.h"

#include "platform/core/matrix.h"
#include "platform/d3dx/MeshXTokens.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

namespace platform::xfile {

namespace {

// Deeper nesting than any real model uses; it bounds the parser's recursion.
constexpr int kMaxDepth = 64;

// One data object: its template name, its own name, its numbers and strings
// in file order, the objects nested in it and the names it refers to.
struct Node {
    std::string type;
    std::string name;
    // Doubles hold every 32-bit whole number exactly, so counts and indices can share this list
    // with the coordinates.
    std::vector<double> numbers;
    std::vector<std::string> strings;
    std::vector<std::unique_ptr<Node>> children;
    // Kept as names because the object may be defined later in the file; AddMaterialList looks
    // them up once the tree is complete.
    std::vector<std::string> references;
};

// Recursive descent over the tokens. It knows only the nesting, not what the templates mean: the
// body's values are gathered flat, and Builder gives them their meaning.
class Parser {
public:
    explicit Parser(TokenSource& tokens) : lexer(tokens) {}

    bool ParseFile(Node& root)
    {
        while (true) {
            const Token t = lexer.Next();
            if (t.kind == TokenKind::End)
                return true;
            if (t.kind != TokenKind::Name)
                return Fail("expected an object name");
            if (t.text == "template") {
                if (!SkipTemplate())
                    return false;
                continue;
            }
            auto child = std::make_unique<Node>();
            // Top-level objects count as depth 1, so kMaxDepth levels are accepted and the next
            // one is refused.
            if (!ParseObject(t.text, *child, 1))
                return false;
            root.children.push_back(std::move(child));
        }
    }

    const std::string& Error() const { return error; }

private:
    bool Fail(const std::string& why)
    {
        // Keeps the first error, so the innermost cause survives while the failure returns through
        // the nested calls.
        if (error.empty())
            error = why;
        return false;
    }

    // Templates only describe layouts, which Builder already knows, so their bodies are passed
    // over by counting braces. The first '{' makes depth 1 and the matching '}' brings it back to
    // 0. Other punctuation is accepted here, though ParseObject refuses it.
    bool SkipTemplate()
    {
        int depth = 0;
        while (true) {
            const Token t = lexer.Next();
            if (t.kind == TokenKind::End)
                return Fail("unterminated template");
            if (t.kind == TokenKind::Bad)
                return Fail("bad token in a template: " + std::string(t.text));
            if (t.kind == TokenKind::Open)
                ++depth;
            else if (t.kind == TokenKind::Close && --depth == 0)
                return true;
        }
    }

    // After the template name: an optional object name, '{', the body, '}'.
    bool ParseObject(std::string_view type, Node& node, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("objects nested too deeply");
        // Copied into the node before the next token is read, so the node owns its text.
        node.type = type;
        Token t = lexer.Next();
        if (t.kind == TokenKind::Name) {
            node.name = t.text;
            t = lexer.Next();
        }
        if (t.kind != TokenKind::Open)
            return Fail("expected '{' after " + node.type);
        while (true) {
            t = lexer.Next();
            switch (t.kind) {
            case TokenKind::End:
                return Fail("unterminated " + node.type);
            case TokenKind::Bad:
                return Fail("bad token in " + node.type + ": " + std::string(t.text));
            case TokenKind::Other:
                return Fail("unexpected punctuation in " + node.type);
            case TokenKind::Close:
                return true;
            // Separators carry no information here: "3;0,1,2;" is stored as 3, 0, 1, 2, and the
            // counts among the numbers show where each part ends.
            case TokenKind::Separator:
            case TokenKind::Guid:
                break;
            case TokenKind::String:
                node.strings.emplace_back(t.text);
                break;
            case TokenKind::Number:
                node.numbers.push_back(t.number);
                break;
            // A nested object starts with its template name, so a bare '{' inside a body can only
            // open a reference.
            case TokenKind::Open:
                if (!ParseReference(node))
                    return false;
                break;
            case TokenKind::Name: {
                auto child = std::make_unique<Node>();
                if (!ParseObject(t.text, *child, depth + 1))
                    return false;
                node.children.push_back(std::move(child));
                break;
            }
            }
        }
    }

    // "{ Name }" (optionally with a GUID) inside a body names an object defined elsewhere.
    bool ParseReference(Node& node)
    {
        Token t = lexer.Next();
        if (t.kind != TokenKind::Name)
            return Fail("expected a reference name");
        node.references.emplace_back(t.text);
        t = lexer.Next();
        if (t.kind == TokenKind::Guid)
            t = lexer.Next();
        if (t.kind != TokenKind::Close)
            return Fail("expected '}' after a reference");
        return true;
    }

    TokenSource& lexer;
    std::string error;
};

// Reads a node's numbers in order, refusing to read past the end or to take
// a count or index that cannot be right.
class Values {
public:
    // Holds a reference to the node's numbers, so the node must outlive this reader.
    explicit Values(const Node& node) : numbers(node.numbers), what(node.type) {}

    bool Float(float& out)
    {
        if (next >= numbers.size())
            return Short();
        // The position moves on with every value taken, so the order of the calls must follow the
        // order of the data in the file.
        out = static_cast<float>(numbers[next++]);
        return true;
    }

    bool Floats(float* out, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!Float(out[i]))
                return false;
        return true;
    }

    // A count of items that take at least `valuesEach` further numbers.
    bool Count(uint32_t& out, size_t valuesEach)
    {
        if (!Whole(out))
            return false;
        // Refuses an impossible count before the caller allocates for it: 1000 vertices at 3
        // values each need 3000 numbers, so a node with 30 left is refused. Multiplying in 64 bits
        // keeps a huge count from wrapping to a small product.
        if (static_cast<uint64_t>(out) * valuesEach > numbers.size() - next) {
            error = what + ": a count of " + std::to_string(out) + " is more than the file holds";
            return false;
        }
        return true;
    }

    bool Index(uint32_t& out, uint32_t limit)
    {
        if (!Whole(out))
            return false;
        // The limit itself is out of range: with 4 vertices, 3 is the last index accepted.
        if (out >= limit) {
            error = what + ": index " + std::to_string(out) + " out of range";
            return false;
        }
        return true;
    }

    const std::string& Error() const { return error; }

    bool Whole(uint32_t& out)
    {
        if (next >= numbers.size())
            return Short();
        const double v = numbers[next++];
        // The range is tested before the cast, which is undefined for values that do not fit. A
        // NaN fails too, since it never equals its own floor.
        if (v < 0 || v > 4294967295.0 || v != std::floor(v)) {
            error = what + ": " + std::to_string(v) + " is not a count";
            return false;
        }
        out = static_cast<uint32_t>(v);
        return true;
    }

private:
    bool Short()
    {
        error = what + ": data ends early";
        return false;
    }

    const std::vector<double>& numbers;
    std::string what;
    size_t next = 0;
    std::string error;
};

using Matrix = float[16];

void Identity(Matrix m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Row vectors: a point is p × m.
void TransformPoint(const Matrix m, float* p, float w)
{
    // Collected apart from p, because each result needs all three of the old coordinates. A w of 1
    // adds the translation in the fourth row; 0 leaves it out, as directions need.
    float out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + w * m[12 + c];
    for (int c = 0; c < 3; ++c)
        p[c] = out[c];
}

// Looks at direct children only and answers the first match, or null when there is none.
const Node* FindChild(const Node& node, std::string_view type)
{
    for (const auto& child : node.children)
        if (child->type == type)
            return child.get();
    return nullptr;
}

// Appends every mesh of the tree to one model. Vertices, triangles and materials of successive
// meshes share the model's lists, so each mesh's own numbers are shifted by the sizes those lists
// had when it began.
class Builder {
public:
    Builder(const Node& root, Model& model) : root(root), model(model)
    {
        // Only named materials at the top level can be referred to. When a name occurs twice, the
        // later one replaces the earlier.
        for (const auto& child : root.children)
            if (child->type == "Material" && !child->name.empty())
                namedMaterials[child->name] = child.get();
    }

    // Starts at the root with the identity, so a mesh outside any frame keeps its coordinates. A
    // file without a single triangle is an error, not an empty model.
    bool Build()
    {
        Matrix identity;
        Identity(identity);
        if (!Walk(root, identity))
            return false;
        if (model.indices.empty())
            return Fail("the file holds no mesh with faces");
        return true;
    }

    const std::string& Error() const { return error; }

private:
    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }

    // Visits meshes and frames in file order and skips other objects. The recursion is bounded
    // because Parser has already limited the nesting.
    bool Walk(const Node& node, const Matrix parent)
    {
        for (const auto& child : node.children) {
            if (child->type == "Mesh") {
                if (!AddMesh(*child, parent))
                    return false;
            } else if (child->type == "Frame") {
                Matrix world;
                if (!FrameMatrix(*child, parent, world) || !Walk(*child, world))
                    return false;
            }
        }
        return true;
    }

    // A frame without a FrameTransformMatrix keeps the identity as its local matrix, so it takes
    // over its parent's placement.
    bool FrameMatrix(const Node& frame, const Matrix parent, Matrix world)
    {
        Matrix local;
        Identity(local);
        if (const Node* m = FindChild(frame, "FrameTransformMatrix")) {
            Values values(*m);
            if (!values.Floats(local, 16))
                return Fail(values.Error());
        }
        // With row vectors a point goes through the frame's own matrix first and its parent's
        // second, hence the order of the operands.
        MultiplyMatrices(local, parent, world);
        return true;
    }

    // The numbers come as the vertex count, three coordinates per vertex, the face count, then
    // each face as a corner count and its indices. Materials, normals and texture coordinates are
    // child objects and are added last, since they refer to the faces and vertices stored here.
    bool AddMesh(const Node& mesh, const Matrix world)
    {
        // The file numbers each mesh's vertices from 0; adding base turns that into a position in
        // the shared list.
        const uint32_t base = static_cast<uint32_t>(model.vertices.size());
        Values values(mesh);
        uint32_t vertexCount = 0;
        if (!values.Count(vertexCount, 3))
            return Fail(values.Error());
        model.vertices.resize(base + vertexCount, Vertex{});
        for (uint32_t i = 0; i < vertexCount; ++i) {
            Vertex& v = model.vertices[base + i];
            if (!values.Floats(v.position, 3))
                return Fail(values.Error());
            // Positions are stored in world space, so the finished model needs no frame matrices.
            TransformPoint(world, v.position, 1.0f);
        }
        uint32_t faceCount = 0;
        // The smallest face takes four numbers: its corner count and three indices.
        if (!values.Count(faceCount, 4))
            return Fail(values.Error());
        std::vector<uint32_t> firstTriangle;  // per face, for the material list
        std::vector<uint32_t> trianglesOfFace;
        std::vector<std::vector<uint32_t>> polygons;
        for (uint32_t f = 0; f < faceCount; ++f) {
            uint32_t corners = 0;
            if (!values.Count(corners, 1))
                return Fail(values.Error());
            // Must come before corners - 2 below, which is unsigned and would wrap for smaller
            // counts.
            if (corners < 3)
                return Fail("Mesh: a face with fewer than three corners");
            std::vector<uint32_t> polygon(corners);
            for (uint32_t& index : polygon)
                if (!values.Index(index, vertexCount))
                    return Fail(values.Error());
            // Kept as read, because MeshNormals lists its indices by the original corners and not
            // by the triangles made from them.
            polygons.push_back(polygon);
            firstTriangle.push_back(static_cast<uint32_t>(model.faceMaterials.size()));
            trianglesOfFace.push_back(corners - 2);
            // Splits the polygon into a fan around its first corner, giving corners - 2 triangles.
            // With base 100, the quad 0, 1, 2, 3 becomes 100, 101, 102 and 100, 102, 103.
            for (uint32_t k = 1; k + 1 < corners; ++k) {
                model.indices.insert(model.indices.end(), {base + polygon[0], base + polygon[k], base + polygon[k + 1]});
                // Holds the place for the material filled in below, and keeps this list at one
                // entry per triangle, which firstTriangle relies on.
                model.faceMaterials.push_back(0);
            }
        }
        const uint32_t materialBase = static_cast<uint32_t>(model.materials.size());
        if (const Node* list = FindChild(mesh, "MeshMaterialList")) {
            if (!AddMaterialList(*list, materialBase, firstTriangle, trianglesOfFace))
                return false;
        } else {
            // Without a material list the mesh still gets an entry of its own, so every triangle
            // refers to an existing material.
            model.materials.push_back(DefaultMaterial());
            for (uint32_t f = 0; f < faceCount; ++f)
                for (uint32_t t = 0; t < trianglesOfFace[f]; ++t)
                    model.faceMaterials[firstTriangle[f] + t] = materialBase;
        }
        if (const Node* normals = FindChild(mesh, "MeshNormals"))
            if (!AddNormals(*normals, base, polygons, world))
                return false;
        if (const Node* coords = FindChild(mesh, "MeshTextureCoords"))
            if (!AddTexCoords(*coords, base, vertexCount))
                return false;
        return true;
    }

    static Material DefaultMaterial()
    {
        return Material{{0.5f, 0.5f, 0.5f, 1.0f}, 0.0f, {0, 0, 0}, {0, 0, 0}, {}};
    }

    // Gives each face its material and writes it to all the triangles that the face was split
    // into. Indices in the list count from this mesh's first material, so with materialBase 2,
    // index 1 is stored as 3.
    bool AddMaterialList(const Node& list, uint32_t materialBase, const std::vector<uint32_t>& firstTriangle,
                         const std::vector<uint32_t>& trianglesOfFace)
    {
        Values values(list);
        uint32_t materialCount = 0;
        uint32_t indexCount = 0;
        // The material count is read without comparing it to the numbers left, because the
        // materials are child objects or references, not numbers in this node. It is checked
        // against those further down.
        if (!values.Whole(materialCount) || !values.Count(indexCount, 1))
            return Fail(values.Error());
        // Materials written inside the list come first and the referenced ones after them, each
        // group in file order. Face indices follow that combined order.
        std::vector<const Node*> materials;
        for (const auto& child : list.children)
            if (child->type == "Material")
                materials.push_back(child.get());
        for (const std::string& name : list.references) {
            auto found = namedMaterials.find(name);
            if (found == namedMaterials.end())
                return Fail("MeshMaterialList: no material named " + name);
            materials.push_back(found->second);
        }
        // Demanding the exact number makes every index below materialCount name a material that is
        // really there; zero would leave the faces with none.
        if (materials.size() != materialCount || materialCount == 0)
            return Fail("MeshMaterialList: " + std::to_string(materialCount) + " materials announced, " +
                        std::to_string(materials.size()) + " given");
        // Appended in the order gathered, so material i lands at materialBase + i. A material that
        // several meshes refer to is added once for each.
        for (const Node* m : materials)
            if (!AddMaterial(*m))
                return false;
        // Faces past the end of a short list keep the last material given.
        uint32_t material = 0;
        for (size_t f = 0; f < firstTriangle.size(); ++f) {
            // With three faces and the list 0, 1, the third face keeps 1; an empty list puts all
            // faces on material 0. Indices beyond the last face are not read.
            if (f < indexCount && !values.Index(material, materialCount))
                return Fail(values.Error());
            for (uint32_t t = 0; t < trianglesOfFace[f]; ++t)
                model.faceMaterials[firstTriangle[f] + t] = materialBase + material;
        }
        return true;
    }

    bool AddMaterial(const Node& node)
    {
        Material m{};
        Values values(node);
        // Reads eleven numbers in file order: four of diffuse colour, the power, three of specular
        // and three of emissive. The || chain stops at the first one missing.
        if (!values.Floats(m.diffuse, 4) || !values.Float(m.power) || !values.Floats(m.specular, 3) ||
            !values.Floats(m.emissive, 3))
            return Fail(values.Error());
        if (const Node* texture = FindChild(node, "TextureFilename")) {
            if (texture->strings.empty())
                return Fail("TextureFilename without a name");
            m.textureFile = texture->strings[0];
        }
        model.materials.push_back(std::move(m));
        return true;
    }

    // The numbers hold the normals, then a face list shaped like the mesh's own, whose indices
    // choose a normal for each corner. The shapes must match, as the corners are paired by
    // position.
    bool AddNormals(const Node& node, uint32_t base, const std::vector<std::vector<uint32_t>>& polygons,
                    const Matrix world)
    {
        Values values(node);
        uint32_t normalCount = 0;
        if (!values.Count(normalCount, 3))
            return Fail(values.Error());
        std::vector<float> normals(static_cast<size_t>(normalCount) * 3);
        if (!values.Floats(normals.data(), static_cast<int>(normals.size())))
            return Fail(values.Error());
        uint32_t faceCount = 0;
        if (!values.Count(faceCount, 1))
            return Fail(values.Error());
        if (faceCount != polygons.size())
            return Fail("MeshNormals: face count differs from the mesh's");
        // Each vertex takes the normal of the first corner that names it: the
        // normals are recomputed before the mesh is used, so no vertex is split.
        std::vector<bool> done(model.vertices.size() - base, false);
        for (const std::vector<uint32_t>& polygon : polygons) {
            uint32_t corners = 0;
            if (!values.Count(corners, 1))
                return Fail(values.Error());
            if (corners != polygon.size())
                return Fail("MeshNormals: a face's corner count differs from the mesh's");
            for (uint32_t vertex : polygon) {
                uint32_t n = 0;
                // Read even for a vertex that already has its normal, or the following corners
                // would take the wrong numbers.
                if (!values.Index(n, normalCount))
                    return Fail(values.Error());
                if (done[vertex])
                    continue;
                done[vertex] = true;
                float* out = model.vertices[base + vertex].normal;
                for (int c = 0; c < 3; ++c)
                    out[c] = normals[n * 3 + c];
                // A w of 0 turns the normal with the frame but leaves out the translation.
                TransformPoint(world, out, 0.0f);
            }
        }
        // Set for the whole model: vertices of a mesh without normals keep their initial ones.
        model.hasNormals = true;
        return true;
    }

    bool AddTexCoords(const Node& node, uint32_t base, uint32_t vertexCount)
    {
        Values values(node);
        uint32_t count = 0;
        if (!values.Count(count, 2))
            return Fail(values.Error());
        // Coordinates pair with vertices by position, so the two counts must be equal.
        if (count != vertexCount)
            return Fail("MeshTextureCoords: count differs from the vertex count");
        for (uint32_t i = 0; i < count; ++i)
            if (!values.Floats(model.vertices[base + i].uv, 2))
                return Fail(values.Error());
        model.hasTexCoords = true;
        return true;
    }

    // The tree is borrowed, and namedMaterials points into it, so it must stay unchanged while the
    // Builder is in use.
    const Node& root;
    Model& model;
    std::map<std::string, const Node*> namedMaterials;
    std::string error;
};

// The tokens of the file's body, by the form its header names.
std::unique_ptr<TokenSource> BodyTokens(std::string_view bytes, std::string& error)
{
    // The header takes 16 bytes: "xof ", four characters that are not examined, the format and the
    // float size. The length is tested first because substr throws when it starts past the end.
    if (bytes.size() < 16 || bytes.substr(0, 4) != "xof ") {
        error = "not an X file (no \"xof \" header)";
        return nullptr;
    }
    const std::string_view format = bytes.substr(8, 4);
    const std::string_view floatBits = bytes.substr(12, 4);
    const std::string_view body = bytes.substr(16);
    if (format == "txt ")
        return std::make_unique<TextTokens>(body);
    // The float size matters only to the binary form, where it sets the width of the stored
    // numbers; text files pass with whatever stands there.
    if (format == "bin " && (floatBits == "0032" || floatBits == "0064"))
        return std::make_unique<BinaryTokens>(body, floatBits == "0064");
    if (format == "tzip" || format == "bzip")
        error = "compressed X files are not read";
    else
        error = "unknown X file format '" + std::string(format) + std::string(floatBits) + "'";
    return nullptr;
}

} // namespace

// Clears both outputs first, so nothing from an earlier call survives. On success `error` is
// empty; on failure it says why and the model is empty.
bool Parse(std::string_view bytes, Model& model, std::string& error)
{
    model = Model{};
    error.clear();
    // A file of exactly kMaxFileBytes is still accepted.
    if (bytes.size() > kMaxFileBytes) {
        error = "file larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    std::unique_ptr<TokenSource> tokens = BodyTokens(bytes, error);
    if (!tokens)
        return false;
    Node root;
    Parser parser(*tokens);
    if (!parser.ParseFile(root)) {
        error = parser.Error();
        return false;
    }
    Builder builder(root, model);
    if (!builder.Build()) {
        error = builder.Error();
        // Builder fills the model as it goes, so a failure in a later mesh would leave the earlier
        // ones behind. The parser's failure above needs no such reset, as the model is still
        // untouched then.
        model = Model{};
        return false;
    }
    return true;
}

} // namespace platform::xfile
