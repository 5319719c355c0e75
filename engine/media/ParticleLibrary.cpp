#include "engine/media/ParticleLibrary.h"

namespace NX2 {

int32_t ParticleLibrary::load(const utf8string& /*fileName*/)
{
    return -1;
}

} // namespace NX2
