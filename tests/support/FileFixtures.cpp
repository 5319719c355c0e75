/*
 * Helpers for tests that touch files: a uniquely named folder created empty and removed with its
 * object, a working-folder change undone when its guard goes, a zip writer built on minizip, and a
 * whole-file reader.
 */
#include "support/FileFixtures.h"

#include <minizip/zip.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace NX2Test {

TempFolder::TempFolder()
{
    // The test main points HOME at a private folder of this run.
    static std::atomic<int> counter{0};
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
    // A counter shared by every instance numbers the folders of the run (nx2res-0, nx2res-1 and
    // on), and any leftover of that name is cleared first.
    m_path = base / ("nx2res-" + std::to_string(counter++));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::str(const std::string& relative) const
{
    return relative.empty() ? m_path.string() : (m_path / relative).string();
}

std::string TempFolder::write(const std::string& relative, const std::string& bytes) const
{
    const auto full = m_path / relative;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << bytes;
    return full.string();
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::filesystem::path& folder)
    : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries, bool stored)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        // Once a step fails, the short-circuit skips every later call; stored passes method and
        // level 0, keeping entries uncompressed.
        ok = ok && zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), unsigned(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose runs even after a failed entry, and both it and every entry must succeed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::string readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace NX2Test
