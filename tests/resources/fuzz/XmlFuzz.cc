// Fuzz target: XML property files read into a property tree.
#include "engine/resources/PropertyStore.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NX2::PropertyStore store;
    if (store.loadText(std::string(reinterpret_cast<const char*>(data), size)))
        for (const auto& child : store.getChildren())
            child->clone();
    return 0;
}
