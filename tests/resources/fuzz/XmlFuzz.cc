// Fuzz target: XML property files read into a property tree; a tree that was read renders back
// into XML that reads again.
#include "engine/resources/PropertyStore.h"

#include <tinyxml.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NX2::PropertyStore store;
    if (!store.loadText(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (const auto& child : store.getChildren())
        child->clone();
    TiXmlElement holder("holder");
    store.writeXml(store, holder, false);
    TiXmlPrinter printer;
    holder.FirstChildElement()->Accept(&printer);
    if (!NX2::PropertyStore().loadText(printer.CStr()))
        std::abort();
    return 0;
}
