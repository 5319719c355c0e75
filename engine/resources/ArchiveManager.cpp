/*
 * Keeps an ordered list of mounted archives and answers each lookup by asking the archives in
 * turn, front to back. The constructor puts "root" in the list, and every later mount is inserted
 * at the front, so "root" stays last and the newest mount is asked first. addArchive expands the
 * language placeholders before it mounts, and each lookup checks the path before any archive is
 * asked.
 */
#include "engine/resources/ArchiveManager.h"

#include "engine/app/Log.h"
#include "engine/resources/Archive.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ZipIndex.h"
#include "engine/script/LuaVar.h"

namespace NX2 {

ArchiveManager::ArchiveManager()
{
    // This is the only entry added at the back; every later mount goes in front of it.
    m_archives.push_back(std::make_shared<Archive>("root", "", Archive::Folder, false));
}

ArchiveManager::~ArchiveManager() = default;

utf8string ArchiveManager::userLanguage() const
{
    // This is a fixed answer here, and a subclass may override it; every "%l" and "%L" expansion
    // reads it.
    return "English";
}

void ArchiveManager::init(const LuaVar& entry)
{
    const LuaVar archives = entry["archives"].toLuaVar();
    if (!archives.isTable())
        return;
    for (const auto& item : archives) {
        if (!item.value.isTable())
            continue;
        // Items that are not tables are skipped, and each mount goes to the front, so the last
        // table entry is searched first.
        addArchive(item.value["id"].toString(), item.value["path"].toString(), item.value["enc"].isTrue(), utf8string());
    }
}

void ArchiveManager::addArchive(const utf8string& id, const utf8string& path, bool enc, const utf8string& prefix)
{
    const utf8string language = userLanguage();
    utf8string plain = path;
    plain.replaceAll("%l", language + ".lproj");
    if (plain.str().find("%L") != std::string::npos) {
        utf8string localized = plain;
        localized.replaceAll("%L", "_" + caseFold(language));
        // The localized copy has no "%L" left, so the recursion is one level deep. It is mounted
        // before the plain path, which therefore lands in front of it. Example: "main%L.dat"
        // mounts "main_" plus the folded language name plus ".dat" as "main_pkg_loc", then
        // "main.dat" in front of it.
        addArchive(id + "_loc", localized, enc, utf8string());
        plain.removeAll("%L");
    }
    // When mount gives no archive, because nothing is at the path, the list is unchanged.
    if (auto archive = Archive::mount(id, plain, enc, prefix))
        m_archives.insert(m_archives.begin(), std::move(archive));
}

void ArchiveManager::mountStandardArchives(const utf8string& dataFolder)
{
    const utf8string base = dataFolder.empty() ? utf8string() : dataFolder + "/";
    addArchive("work", dataFolder);
    addArchive("main_pkg", base + "main%L.dat");
    addArchive("main_loc_pkg", base + "main_loc.dat");
    addArchive("loc1", base + "%l");
    addArchive("loc2", base + "localization/%l");
    // With an empty base, "loc2" is already "localization/%l", so this would mount the same folder
    // twice.
    if (!base.empty())
        addArchive("loc3", "localization/%l");
    // Relative to the data folder like the others (an empty data folder means the current one,
    // never the file-system root).
    for (int n = 0; n <= 9; ++n) {
        const utf8string digit = std::to_string(n);
        addArchive("main_pkg" + digit, base + digit + "%L.dat");
    }
}

bool ArchiveManager::isLookupAllowed(const utf8string& path) const
{
    // An empty path is refused without a log line.
    if (Archive::isSafeName(path))
        return true;
    if (!path.empty())
        logf("Refused to look up '%s': archive paths are relative and stay inside their archive\n", path.c_str());
    return false;
}

bool ArchiveManager::fileExists(const utf8string& path)
{
    if (!isLookupAllowed(path))
        return false;
    for (const auto& archive : m_archives)
        if (archive->holds(path))
            return true;
    return false;
}

std::shared_ptr<ArchiveFile> ArchiveManager::openFile(const utf8string& path)
{
    if (!isLookupAllowed(path))
        return nullptr;
    for (const auto& archive : m_archives)
        if (auto file = archive->openFile(path))
            return file;
    return nullptr;
}

} // namespace NX2
