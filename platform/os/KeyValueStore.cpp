/*
 * Keeps text values by key in one file under the user's config folder, with no state held between
 * calls. readStoredValue parses the whole file into a sorted map and looks up one key.
 * writeStoredValue parses the file, sets one key, turns every entry back into escaped lines and
 * writes the file whole through writeFileAtomically.
 */
#include "platform/os/KeyValueStore.h"

#include "platform/os/Folders.h"

#include <map>

namespace NX2::os {

namespace {

// One entry per line: key, a tab, value; backslash, tab and line breaks escaped.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing after it, so it is kept as it is. Any escaped
        // character other than t, n or r yields itself, so "\\\\" becomes one backslash.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: out += text[i];
        }
    }
    return out;
}

using Entries = std::map<std::string, std::string>;

// A missing or unreadable file gives an empty map. When a key appears twice, the later line wins.
Entries readEntries(const std::string& path)
{
    Entries entries;
    std::string bytes;
    if (!readWholeFile(path, bytes))
        return entries;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        const size_t tab = line.find('\t');
        // Lines without a tab (a damaged file) are skipped rather than guessed at.
        if (tab != std::string::npos)
            entries[unescape(line.substr(0, tab))] = unescape(line.substr(tab + 1));
        // A last line without a newline is still read, and end + 1 past the final newline ends the
        // loop.
        start = end + 1;
    }
    return entries;
}

} // namespace

std::string keyValueStorePath()
{
    const std::string config = userConfigFolder();
    if (config.empty())
        return {};
    return config + "/Quillmark/keyvalues.txt";
}

std::optional<std::string> readStoredValue(const std::string& key)
{
    const std::string path = keyValueStorePath();
    if (path.empty())
        return std::nullopt;
    const Entries entries = readEntries(path);
    auto it = entries.find(key);
    if (it == entries.end())
        return std::nullopt;
    return it->second;
}

bool writeStoredValue(const std::string& key, const std::string& value)
{
    const std::string path = keyValueStorePath();
    if (path.empty())
        return false;
    const std::string config = userConfigFolder();
    // The config folder is made first because makeDirectory creates only one level. Its result is
    // not checked, since the next call fails anyway if the folder is missing.
    makeDirectory(config);
    if (!makeDirectory(config + "/Quillmark"))
        return false;
    Entries entries = readEntries(path);
    entries[key] = value;
    std::string bytes;
    // std::map iterates in key order, so the same entries always give the same bytes, which lets
    // writeFileAtomically skip rewriting an unchanged file.
    for (const auto& [k, v] : entries)
        bytes += escape(k) + '\t' + escape(v) + '\n';
    return writeFileAtomically(path, bytes);
}

} // namespace NX2::os
