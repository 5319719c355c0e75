/*
 * Gives each fuzz process one temp-file path, made unique by two random numbers, and rewrites that
 * file with every input. The first call's extension fixes the path for the rest of the process,
 * and later extensions are ignored. A static remover deletes the file when the process exits.
 */
#pragma once
// One scratch file per fuzz process, rewritten with every input (the readers under test read files).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace NX2Test {

inline const std::string& scratchPath(const char* extension)
{
    static const std::string path = [&] {
        std::random_device random;
        const auto name = "nx2fuzz-" + std::to_string(random()) + "-" + std::to_string(random()) + extension;
        return (std::filesystem::temp_directory_path() / name).string();
    }();
    // Constructed after path, so it is destroyed first, while path still exists.
    static const struct Remover {
        ~Remover()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } remover;
    return path;
}

inline const std::string& writeScratch(const uint8_t* data, size_t size, const char* extension)
{
    const std::string& path = scratchPath(extension);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

} // namespace NX2Test
