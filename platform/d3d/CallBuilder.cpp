/*
 * Records one call as a method name, lists of its integers and floats, a copy of its bytes and a
 * readable text. Each argument method adds to both the lists and the text and returns the builder,
 * so calls chain in argument order. Finish closes the text, hands the record to the log and gives
 * the result back to the caller.
 */
#include "platform/d3d/CallBuilder.h"

#include <cstdio>
#include <cstring>

namespace platform::d3d {

CallBuilder::CallBuilder(const char* method)
{
    call.method = method;
    call.text = std::string(method) + "(";
}

void CallBuilder::Separate()
{
    // Called once per argument, before its text. Bytes leaves it out, since it adds no text.
    if (!first)
        call.text += ", ";
    first = false;
}

CallBuilder& CallBuilder::Value(std::uint64_t value, ValueKind kind)
{
    Separate();
    call.ints.push_back(value);
    call.text += ValueText(kind, value);
    return *this;
}

CallBuilder& CallBuilder::Pointer(const void* pointer)
{
    Separate();
    // The address is kept among the integers only; the text says no more than object or null, so
    // it does not change with where objects lie in memory.
    call.ints.push_back(reinterpret_cast<std::uintptr_t>(pointer));
    call.text += pointer ? "object" : "null";
    return *this;
}

CallBuilder& CallBuilder::Float(float value)
{
    Separate();
    Floats(&value, 1);
    return *this;
}

void CallBuilder::Floats(const float* values, int count)
{
    // Adds no comma, so several numbers make up one argument: 1 and 0.5 read "1 0.5". The text is
    // rounded to six digits by %g, while the list keeps the exact value.
    for (int index = 0; index < count; ++index) {
        call.floats.push_back(values[index]);
        char text[32];
        std::snprintf(text, sizeof text, index == 0 ? "%g" : " %g", static_cast<double>(values[index]));
        call.text += text;
    }
}

void CallBuilder::Colour(const D3DCOLORVALUE& colour)
{
    const float values[] = {colour.r, colour.g, colour.b, colour.a};
    Floats(values, 4);
}

CallBuilder& CallBuilder::Matrix(const D3DMATRIX* matrix)
{
    Separate();
    // A null matrix shows in the text alone and adds no floats, so the float list's length depends
    // on the arguments.
    if (!matrix) {
        call.text += "null";
        return *this;
    }
    call.text += "[";
    // Reads all sixteen elements in one run from the first, row after row.
    Floats(&matrix->m[0][0], 16);
    call.text += "]";
    return *this;
}

CallBuilder& CallBuilder::Viewport(const D3DVIEWPORT9* viewport)
{
    Separate();
    if (!viewport) {
        call.text += "null";
        return *this;
    }
    // The rectangle goes to the integers and the depths to the floats; the text joins them, as in
    // "{0 0 640 480 0 1}".
    for (DWORD value : {viewport->X, viewport->Y, viewport->Width, viewport->Height})
        call.ints.push_back(value);
    call.text += "{" + std::to_string(viewport->X) + " " + std::to_string(viewport->Y) + " " +
                 std::to_string(viewport->Width) + " " + std::to_string(viewport->Height) + " ";
    const float depths[] = {viewport->MinZ, viewport->MaxZ};
    Floats(depths, 2);
    call.text += "}";
    return *this;
}

CallBuilder& CallBuilder::Material(const D3DMATERIAL9* material)
{
    Separate();
    if (!material) {
        call.text += "null";
        return *this;
    }
    call.text += "{";
    // A material adds 17 floats: four colours of four, then the power.
    Colour(material->Diffuse);
    call.text += " ";
    Colour(material->Ambient);
    call.text += " ";
    Colour(material->Specular);
    call.text += " ";
    Colour(material->Emissive);
    call.text += " ";
    Floats(&material->Power, 1);
    call.text += "}";
    return *this;
}

CallBuilder& CallBuilder::Light(const D3DLIGHT9* light)
{
    Separate();
    if (!light) {
        call.text += "null";
        return *this;
    }
    call.ints.push_back(light->Type);
    call.text += "{" + std::to_string(light->Type) + " ";
    Colour(light->Diffuse);
    call.text += " ";
    Colour(light->Specular);
    call.text += " ";
    Colour(light->Ambient);
    call.text += " ";
    // Follows the twelve colour floats with thirteen more, 25 in all. Whoever reads the list
    // depends on this order, in which specular also comes before ambient, unlike in a material.
    const float rest[] = {light->Position.x,  light->Position.y,  light->Position.z,  light->Direction.x,
                          light->Direction.y, light->Direction.z, light->Range,       light->Falloff,
                          light->Attenuation0, light->Attenuation1, light->Attenuation2, light->Theta,
                          light->Phi};
    Floats(rest, static_cast<int>(sizeof rest / sizeof rest[0]));
    call.text += "}";
    return *this;
}

CallBuilder& CallBuilder::Bytes(const void* data, std::size_t size)
{
    // Null or empty data leaves the record's bytes as they were; otherwise the copy replaces them.
    if (data && size > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        call.data.assign(bytes, bytes + size);
    }
    return *this;
}

HRESULT CallBuilder::Finish(CallLog* log, HRESULT result)
{
    call.text += ")";
    call.result = result;
    // Only a failure is spelled out in the text. The unsigned cast keeps a negative result from
    // being sign-extended when widened: E_FAIL stays 0x80004005.
    if (FAILED(result))
        call.text += " -> " + ValueText(ValueKind::Result, static_cast<std::uint32_t>(result));
    // The record is moved out, so the builder is spent after this. Without a log it is simply
    // dropped.
    if (log)
        log->Add(std::move(call));
    return result;
}

} // namespace platform::d3d
