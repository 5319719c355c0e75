#include "engine/widgets/AnchorPoint.h"

#include <cmath>
#include <cstring>

namespace NX2 {

const char* const AnchorPoint::TYPE_NAMES[NAMED_TYPES] = {
    "topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight",
};

int32_t AnchorPoint::typeOfName(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < NAMED_TYPES; ++i)
        if (std::strcmp(name, TYPE_NAMES[i]) == 0)
            return i;
    return -1;
}

void AnchorPoint::resolve(float w, float h)
{
    if (!isNamed())
        return;
    const int32_t column = type % 3;
    const int32_t row = type / 3;
    x = column == 0 ? 0.0f : column == 1 ? w * 0.5f : w;
    y = row == 0 ? 0.0f : row == 1 ? h * 0.5f : h;
    if (roundDown) {
        x = std::floor(x);
        y = std::floor(y);
    }
}

} // namespace NX2
