#pragma once
// The record of one draw call: filled by the graphics context, read by the renderer's draw.

#include "engine/render/Color.h"

#include <cstdint>
#include <memory>

namespace NX2 {

class ImageData;
class IndexBuffer;
class Shader;
class VertexBuffer;

struct BatchEntry {
    enum Kind : int32_t { KIND_CLEAR = 0, KIND_TRIANGLES = 1, KIND_LINES = 2 };
    // Triangles: 0 indexed list, 1 strip, 2 fan. Lines: 0 list, 1 strip.
    enum Shape : int32_t { SHAPE_LIST = 0, SHAPE_STRIP = 1, SHAPE_FAN = 2 };

    int32_t kind = KIND_TRIANGLES;
    int32_t shape = SHAPE_LIST;
    std::shared_ptr<ImageData> texture;
    std::shared_ptr<Shader> vertexShader;
    std::shared_ptr<Shader> pixelShader;
    int32_t blendMode = 0;
    bool alphaBlend = true;
    Color color;   // the clear colour of KIND_CLEAR
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    // Null: the entry got no storage and draws nothing.
    VertexBuffer* vertexBuffer = nullptr;
    // Null for entries without indices.
    IndexBuffer* indexBuffer = nullptr;

    // An entry mostly gets what it held the frame before: the holds are then kept as they are
    // rather than taken again (two atomic counts each).
    void setTexture(const std::shared_ptr<ImageData>& image) { assignChanged(texture, image); }
    void setVertexShader(const std::shared_ptr<Shader>& shader) { assignChanged(vertexShader, shader); }
    void setPixelShader(const std::shared_ptr<Shader>& shader) { assignChanged(pixelShader, shader); }

private:
    template <typename T>
    static void assignChanged(std::shared_ptr<T>& held, const std::shared_ptr<T>& value)
    {
        if (held != value || held.owner_before(value) || value.owner_before(held))
            held = value;
    }
};

} // namespace NX2
