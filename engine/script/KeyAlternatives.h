#pragma once
// Keys written "a|b" name one field under several spellings: the whole text is tried first,
// then each alternative in order.

#include <string_view>

namespace NX2 {

// Calls tryKey with the whole key and then, when it holds '|', with each non-empty alternative,
// until one call answers true; answers whether one did.
template <class TryKey>
bool tryKeyAlternatives(std::string_view key, TryKey&& tryKey)
{
    if (tryKey(key))
        return true;
    if (key.find('|') == std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('|', start);
        if (end == std::string_view::npos)
            end = key.size();
        if (end > start && tryKey(key.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace NX2
