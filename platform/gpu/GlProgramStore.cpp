#include "platform/gpu/GlProgramStore.h"

#include "platform/os/Folders.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace NX2::gpu {

namespace {

// A file: this mark, the driver's binary format, the length of the key, the key (the driver's
// names and the program's sources, compared in full), then the binary.
constexpr char kMark[4] = {'N', 'X', 'P', 'B'};
constexpr size_t kHeader = sizeof kMark + 2 * sizeof(uint32_t);
// Far above any program of ours: a larger file is not one of them.
constexpr off_t kLargestFile = off_t(4) << 20;

std::string glText(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

uint64_t fnv1a(const std::string& bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint32_t readWord(const std::string& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

void appendWord(std::string& bytes, uint32_t word)
{
    bytes.append(reinterpret_cast<const char*>(&word), sizeof word);
}

} // namespace

void GlProgramStore::open(std::string folder)
{
    enabled_ = false;
    folder_ = std::move(folder);
    driver_ = glText(GL_VENDOR) + "\n" + glText(GL_RENDERER) + "\n" + glText(GL_VERSION) + "\n";
    // Contexts before 4.1 without the extension do not know the query: it stays 0 and leaves an error.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    while (glGetError() != GL_NO_ERROR) {
    }
    enabled_ = formats > 0 && !folder_.empty();
}

std::string GlProgramStore::pathFor(const std::string& sources) const
{
    if (!enabled_)
        return {};
    char name[24];
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(fnv1a(driver_ + sources)));
    return folder_ + "/" + name;
}

GLuint GlProgramStore::load(const std::string& sources)
{
    const std::string path = pathFor(sources);
    struct stat info{};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return 0;
    const std::string key = driver_ + sources;
    std::string bytes;
    const bool read = S_ISREG(info.st_mode) && info.st_size <= kLargestFile && os::readWholeFile(path, bytes);
    const bool ours = read && bytes.size() > kHeader && std::memcmp(bytes.data(), kMark, sizeof kMark) == 0 &&
                      readWord(bytes, 8) == key.size() && bytes.size() > kHeader + key.size() &&
                      bytes.compare(kHeader, key.size(), key) == 0;
    if (!ours) {
        std::fprintf(stderr, "gpu: the stored program %s is damaged or not ours; compiling it again\n", path.c_str());
        return 0;
    }
    const size_t at = kHeader + key.size();
    const GLuint program = glCreateProgram();
    glProgramBinary(program, readWord(bytes, 4), bytes.data() + at, static_cast<GLsizei>(bytes.size() - at));
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A refused binary may leave an error behind; it is not the frame's fault.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!linked) {
        std::fprintf(stderr, "gpu: the driver refused the stored program %s; compiling it again\n", path.c_str());
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void GlProgramStore::store(const std::string& sources, GLuint program)
{
    const std::string path = pathFor(sources);
    if (path.empty() || !program)
        return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<char> binary(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, binary.data());
    if (written <= 0)
        return;
    const std::string key = driver_ + sources;
    std::string bytes(kMark, sizeof kMark);
    appendWord(bytes, format);
    appendWord(bytes, static_cast<uint32_t>(key.size()));
    bytes += key;
    bytes.append(binary.data(), static_cast<size_t>(written));
    // The folder's parents may not exist yet on a fresh account.
    for (size_t slash = folder_.find('/', 1); slash != std::string::npos; slash = folder_.find('/', slash + 1))
        os::makeDirectory(folder_.substr(0, slash));
    os::makeDirectory(folder_);
    // Made again when lost, so not worth a flush to the disk in the middle of a frame.
    if (!os::writeFileAtomically(path, bytes, false))
        std::fprintf(stderr, "gpu: the program could not be stored in %s\n", path.c_str());
}

} // namespace NX2::gpu
