// Fuzz target: mounting a zip archive and opening its entries.
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ArchiveManager.h"

#include "resources/fuzz/ScratchFile.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The names as minizip lists them, plus case variants: the archive must find them through its index.
std::vector<std::string> entryNames(const std::string& path)
{
    std::vector<std::string> names;
    unzFile zip = unzOpen64(path.c_str());
    if (!zip)
        return names;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && names.size() < 64; rc = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // minizip ends the copy with a NUL only when the name is shorter than the buffer.
        names.emplace_back(name, std::min<size_t>(info.size_filename, sizeof name));
    }
    unzClose(zip);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = NX2Test::writeScratch(data, size, ".zip");
    NX2::ArchiveManager manager;
    manager.addArchive("zip", path, size > 0 && (data[0] & 1));

    std::vector<std::string> names = entryNames(path);
    for (size_t i = 0, n = names.size(); i < n; ++i) {
        std::string upper = names[i];
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
        names.push_back(upper);
    }
    names.push_back("missing.txt");
    for (const std::string& name : names) {
        manager.fileExists(name);
        auto file = manager.openFile(name);
        if (!file)
            continue;
        char buffer[64];
        file->seek(1, 0);
        file->read(buffer, sizeof buffer);
        file->close();
        file->load();
        file->readAll();
    }
    return 0;
}
