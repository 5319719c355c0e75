#pragma once
// File fixtures: a private temporary folder per test and writers for
// the archives the tests read (zip through minizip's writer, packages through our writer).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace NX2Test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str(const std::string& relative = {}) const;
    // Writes a file (folders made as needed) and answers its full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};

// Runs the test body in another current folder and restores the old one after.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::filesystem::path& folder);
    ~ScopedCurrentFolder();

private:
    std::filesystem::path m_previous;
};

// A zip archive made with minizip's writer; entries are deflated unless stored is set.
bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
              bool stored = false);

std::string readFileBytes(const std::string& path);

} // namespace NX2Test
