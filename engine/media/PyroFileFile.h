#pragma once
// The particle layer's byte stream over an engine archive file, so effect files are read from
// folders, zip archives and packages like any other content. It lives for one load.

#include "platform/particles/FileIO.h"

#include <memory>

namespace NX2 {

class ArchiveFile;

class PyroFileFile : public particles::iFileIO {
public:
    explicit PyroFileFile(std::shared_ptr<ArchiveFile> file) : m_file(std::move(file)) {}

    uint32_t read(void* destination, uint32_t count) override;
    int64_t seek(int64_t offset, int32_t origin) override;
    int64_t tell() override;

private:
    std::shared_ptr<ArchiveFile> m_file;
};

} // namespace NX2
