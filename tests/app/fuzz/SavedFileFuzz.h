#pragma once
// Shared body of the saved-file fuzz targets: an application as start-up leaves it for the saved
// files (the engine's class library and class registrations), over saved-data folders of its own;
// each input is written where the program finds that file and read by the program's own reader.

#include "engine/app/Application.h"
#include "engine/app/Files.h"
#include "engine/script/LuaObject.h"
#include "engine/script/LuaState.h"
#include "engine/script/ObjectFactory.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "support/TestPaths.h"

namespace NX2Test {

class SavedFileApp : public NX2::Application {
public:
    SavedFileApp()
    {
        setInstance(this);
        setName("SavedFileFuzz");
        std::ifstream core(NX2Test::sourcePath("/data/engine/core.lua"), std::ios::binary);
        NX2::utf8string code(std::string((std::istreambuf_iterator<char>(core)), std::istreambuf_iterator<char>()));
        NX2::LuaState* lua = getLuaState();
        lua->runString(code);
        NX2::LuaObject::registerClass(lua);
        m_objectFactory = std::make_shared<NX2::ObjectFactory>(lua);
        registerFactories();
    }
};

// The user folders lie in a scratch folder that goes with the process.
class SavedFileFolders {
public:
    SavedFileFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "nx2fuzz-saved-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_root = pattern;
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME"})
            setenv(var, m_root.c_str(), 1);
    }
    ~SavedFileFolders()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::string m_root;
};

// The application, and the saved-data folder emptied for the next input.
inline SavedFileApp& savedFileApp()
{
    static SavedFileFolders folders;
    static SavedFileApp* app = new SavedFileApp();
    return *app;
}

inline std::string savedFile(const char* name)
{
    return NX2::getSavedDataDir().str() + "/" + name;
}

inline void writeSavedFile(const char* name, const uint8_t* data, size_t size)
{
    std::ofstream(savedFile(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

inline void clearSavedFiles()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(NX2::getSavedDataDir().str(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace NX2Test
