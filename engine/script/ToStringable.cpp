/*
 * Gives objects a diagnostic text made of the demangled name of their dynamic type, trimmed by
 * printableClassName, followed by the address of the complete object.
 */
#include "engine/script/ToStringable.h"

#include "engine/app/Formatting.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace NX2 {

namespace {

utf8string demangledName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns malloc'd memory, hence std::free as deleter. A nonzero status falls
    // back to the raw mangled name.
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && text ? utf8string(text.get()) : utf8string(type.name());
}

} // namespace

utf8string printableClassName(const char* className)
{
    std::string text = className ? className : "";
    if (text.rfind("class ", 0) == 0)
        text.erase(0, 6);
    if (text.rfind("NX2::", 0) == 0)
        text.erase(0, 5);
    return utf8string(std::move(text));
}

utf8string ToStringable::toString() const
{
    // Casting to const void* yields the start of the most derived object, so every base subobject
    // prints the same address.
    return printableClassName(demangledName(typeid(*this)).c_str()) + " " + pointerToString(dynamic_cast<const void*>(this));
}

} // namespace NX2
