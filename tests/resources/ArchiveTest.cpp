/*
 * Exercises the archive layer end to end: an ArchiveManager mounts folders, zip files and
 * packages, searches them newest first, and always keeps a "root" archive last. Its openFile and
 * fileExists apply per-kind name rules, and the ArchiveFile objects it returns can seek, read, be
 * closed, reloaded, unscrambled, and can outlive their archive. The helpers build fixtures in a
 * TempFolder and read results back as text. The last tests check mounting from a Lua description
 * and Application::readFile with and without an application instance.
 */
#include "engine/app/Application.h"
#include "engine/resources/Archive.h"
#include "engine/resources/ArchiveFile.h"
#include "engine/resources/ArchiveManager.h"
#include "engine/resources/Package.h"
#include "engine/resources/Scrambler.h"
#include "engine/script/LuaState.h"
#include "engine/script/LuaVar.h"

#include "support/FileFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

using NX2::Archive;
using NX2::ArchiveFile;
using NX2::ArchiveManager;
using NX2Test::TempFolder;

namespace {

// Manager whose userLanguage() returns the given name, so tests can control how the language
// patterns in archive paths expand. The pointer is stored as given, so the string must outlive the
// manager.
class LanguageManager : public ArchiveManager {
public:
    explicit LanguageManager(const char* language) : m_language(language) {}

protected:
    NX2::utf8string userLanguage() const override { return m_language; }

private:
    const char* m_language;
};

// Collects archive ids in the manager's search order, which is the reverse of mount order, with
// root at the end.
std::vector<std::string> ids(const ArchiveManager& manager)
{
    std::vector<std::string> out;
    for (const auto& archive : manager.archives())
        out.push_back(archive->id().str());
    return out;
}

std::string readAllText(const std::shared_ptr<ArchiveFile>& file)
{
    if (!file)
        return "<none>";
    const uint8_t* bytes = file->readAll();
    // Only size() bytes are taken, so any padding readAll adds after the content stays out of the
    // string.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), file->size()) : "<empty>";
}

void writePackage(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files)
{
    NX2::PackageWriter writer;
    for (const auto& [name, content] : files)
        writer.addFile(name, content);
    // ASSERT inside a void helper only returns from the helper, so the calling test keeps running
    // after a failed write.
    ASSERT_TRUE(writer.write(path));
}

// Opens name.txt holding the 100 bytes 0..99 from a folder, a zip and a package archive.
std::vector<std::shared_ptr<ArchiveFile>> hundredByteFiles(const TempFolder& dir, ArchiveManager& manager)
{
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i)
        bytes[size_t(i)] = char(i);
    dir.write("folder/h.bin", bytes);
    NX2Test::writeZip(dir.str("z.zip"), {{"h.bin", bytes}});
    // Entries are placed before and after h.bin so the package slice has neighbours. A read that
    // ran past the slice would pick up their bytes.
    writePackage(dir.str("p.dat"), {{"pad.bin", "xyz"}, {"h.bin", bytes}, {"after.bin", "AFTER"}});
    std::vector<std::shared_ptr<ArchiveFile>> files;
    for (const char* path : {"folder", "z.zip", "p.dat"}) {
        manager.addArchive(path, dir.str(path));
        // archives()[0] is always the archive mounted last, so each file comes from the archive
        // just added. The result is ordered folder file, zip entry, package slice.
        files.push_back(manager.archives()[0]->openFile("h.bin"));
    }
    return files;
}

} // namespace

TEST(ArchiveManager, StandardMountsInSearchOrder)
{
    TempFolder dir;
    writePackage(dir.str("main.dat"), {{"x.txt", "plain"}});
    writePackage(dir.str("main_english.dat"), {{"x.txt", "localized"}, {"y.txt", "only localized"}});
    writePackage(dir.str("3.dat"), {{"n.txt", "three"}});
    writePackage(dir.str("7_english.dat"), {{"n.txt", "seven"}});
    std::filesystem::create_directories(dir.path() / "English.lproj");
    dir.write("English.lproj/x.txt", "lproj");

    ArchiveManager manager;
    manager.mountStandardArchives(dir.str());
    // The expected order puts numbered localized and plain packages first, then the language
    // folder, then main_pkg before its localized form, then work and root.
    EXPECT_EQ(ids(manager), (std::vector<std::string>{"main_pkg7_loc", "main_pkg3", "loc1", "main_pkg", "main_pkg_loc",
                                                      "work", "root"}));
    EXPECT_EQ(manager.archives()[2]->path(), NX2::utf8string(dir.str("English.lproj/")));
    // x.txt exists in three places, and the English.lproj folder (loc1) wins because it is
    // searched before both main packages.
    EXPECT_EQ(readAllText(manager.openFile("x.txt")), "lproj");
    EXPECT_EQ(readAllText(manager.openFile("y.txt")), "only localized");
    // n.txt exists in two places. main_pkg7_loc is searched ahead of main_pkg3, so "seven" wins.
    EXPECT_EQ(readAllText(manager.openFile("n.txt")), "seven");
}

TEST(ArchiveManager, PlainPackageIsSearchedBeforeItsLanguageForm)
{
    TempFolder dir;
    writePackage(dir.str("main.dat"), {{"x.txt", "plain"}});
    writePackage(dir.str("main_english.dat"), {{"x.txt", "localized"}});
    ArchiveManager manager;
    // One "%L" path mounts two archives, the plain main.dat as main_pkg and main_english.dat as
    // main_pkg_loc. The plain one comes first, so its x.txt hides the localized copy.
    manager.addArchive("main_pkg", dir.str("main%L.dat"));
    EXPECT_EQ(ids(manager), (std::vector<std::string>{"main_pkg", "main_pkg_loc", "root"}));
    EXPECT_EQ(readAllText(manager.openFile("x.txt")), "plain");
}

TEST(ArchiveManager, LanguageFolderAndCaseFoldedPackageNames)
{
    TempFolder dir;
    std::filesystem::create_directories(dir.path() / "French.lproj");
    writePackage(dir.str("0_french.dat"), {{"a", "fr"}});
    LanguageManager manager("French");
    // "%l" expands to the "<Language>.lproj/" folder, while "%L" matches the lower-cased "_french"
    // suffix. Only 0_french.dat exists, so only the _loc form of main_pkg0 is mounted.
    manager.addArchive("loc1", dir.str("%l"));
    manager.addArchive("main_pkg0", dir.str("0%L.dat"));
    EXPECT_EQ(ids(manager), (std::vector<std::string>{"main_pkg0_loc", "loc1", "root"}));
    EXPECT_EQ(manager.archives()[1]->path(), NX2::utf8string(dir.str("French.lproj/")));
    EXPECT_EQ(manager.archives()[1]->kind(), Archive::Folder);
}

TEST(ArchiveManager, LaterMountsHideEarlierOnesAndRootIsLast)
{
    TempFolder dir;
    dir.write("a/f.txt", "a");
    dir.write("b/f.txt", "b");
    dir.write("root.txt", "from the current folder");
    NX2Test::ScopedCurrentFolder cwd(dir.path());

    ArchiveManager manager;
    manager.addArchive("a", dir.str("a"));
    manager.addArchive("b", dir.str("b"));
    // A path that does not exist adds no archive, so "nothing" never appears in ids.
    manager.addArchive("nothing", dir.str("missing.dat"));
    EXPECT_EQ(ids(manager), (std::vector<std::string>{"b", "a", "root"}));
    EXPECT_EQ(readAllText(manager.openFile("f.txt")), "b");
    // root.txt lives only in the current folder, which the root archive serves after every named
    // mount.
    EXPECT_EQ(readAllText(manager.openFile("root.txt")), "from the current folder");

    // An empty path mounts the current folder as a Folder archive with an empty path, and it goes
    // to the front like any other mount.
    manager.addArchive("current", "");
    EXPECT_EQ(manager.archives()[0]->kind(), Archive::Folder);
    EXPECT_EQ(manager.archives()[0]->path(), NX2::utf8string(""));
    EXPECT_EQ(readAllText(manager.openFile("a/f.txt")), "a");
}

TEST(ArchiveManager, ExistenceAndNameRulesPerKind)
{
    TempFolder dir;
    dir.write("folder/sub/file.txt", "x");
    NX2Test::writeZip(dir.str("z.zip"), {{"script/a.lua", "return 1"}});
    writePackage(dir.str("p.dat"), {{"images/a.png", "png"}});
    ArchiveManager manager;
    // Mounted in the order folder, zip, package, so the package is searched first and the folder
    // last.
    for (const char* path : {"folder", "z.zip", "p.dat"})
        manager.addArchive(path, dir.str(path));
    EXPECT_EQ(manager.archives()[1]->kind(), Archive::Zip);
    EXPECT_EQ(manager.archives()[0]->kind(), Archive::Package);

    EXPECT_TRUE(manager.fileExists("sub/file.txt"));
    // A directory inside a folder archive is neither an existing file nor openable.
    EXPECT_FALSE(manager.fileExists("sub"));
    EXPECT_FALSE(manager.openFile("sub"));
    // Zip lookups ignore case, while the package lookup below does not: "Images/a.png" misses
    // although "images/a.png" is found.
    EXPECT_TRUE(manager.fileExists("Script/A.lua"));
    EXPECT_EQ(readAllText(manager.openFile("SCRIPT/a.LUA")), "return 1");
    EXPECT_TRUE(manager.fileExists("images/a.png"));
    EXPECT_FALSE(manager.fileExists("Images/a.png"));
    // A 300-character name is refused rather than looked up.
    EXPECT_FALSE(manager.fileExists(std::string(300, 'a')));
}

TEST(ArchiveManager, RefusesAbsoluteNamesAndParentSegments)
{
    TempFolder dir;
    dir.write("outside.txt", "secret");
    dir.write("data/inside.txt", "ok");
    ArchiveManager manager;
    manager.addArchive("work", dir.str("data"));
    EXPECT_TRUE(manager.fileExists("inside.txt"));
    for (const std::string& name : {std::string("../outside.txt"), std::string("x/../../outside.txt"),
                                    std::string("..\\outside.txt"), dir.str("outside.txt"), std::string("")}) {
        EXPECT_FALSE(manager.fileExists(name)) << name;
        EXPECT_FALSE(manager.openFile(name)) << name;
    }
    // ".." counts as a parent reference only as a whole segment, so dots inside a segment are
    // allowed.
    EXPECT_TRUE(Archive::isSafeName("a..b/c.."));
}

TEST(ArchiveFile, SeekClampsAndCountsBackFromTheEnd)
{
    TempFolder dir;
    ArchiveManager manager;
    for (const auto& file : hundredByteFiles(dir, manager)) {
        ASSERT_TRUE(file);
        SCOPED_TRACE(file->kind());
        EXPECT_EQ(file->size(), 100u);
        const struct {
            int32_t offset, whence, expected;
        } cases[] = {{0, 2, 100}, {10, 2, 90}, {-5, 2, 100}, {-5, 0, 0}, {500, 1, 100}, {40, 0, 40}, {7, 1, 47}, {3, 9, 47}};
        for (const auto& c : cases)
            EXPECT_EQ(file->seek(c.offset, c.whence), c.expected) << c.offset << "," << c.whence;
        uint8_t byte = 0;
        EXPECT_EQ(file->read(&byte, 1), 1);
        // Byte i of the fixture holds the value i, so reading after the final seek returns 47.
        EXPECT_EQ(byte, 47);
    }
}

TEST(ArchiveFile, SliceReadsStopAtTheSliceEnd)
{
    TempFolder dir;
    ArchiveManager manager;
    auto slice = hundredByteFiles(dir, manager)[2];
    ASSERT_EQ(slice->kind(), ArchiveFile::PackageSlice);
    char buffer[200];
    slice->seek(90, 0);
    // From offset 90 only 10 bytes remain in the slice. The next read returns 0 instead of
    // reaching into after.bin.
    EXPECT_EQ(slice->read(buffer, 200), 10);
    EXPECT_EQ(slice->read(buffer, 200), 0);
    slice->seek(0, 0);
    EXPECT_EQ(slice->read(buffer, 200), 100);

    // Two slices of one package keep their own positions.
    auto other = manager.openFile("after.bin");
    ASSERT_TRUE(other);
    slice->seek(50, 0);
    // Reading after.bin while the other slice was just moved to 50 still starts at after.bin's own
    // beginning, and a second read of the first slice returns byte 50.
    EXPECT_EQ(other->read(buffer, 200), 5);
    EXPECT_EQ(std::string(buffer, 5), "AFTER");
    EXPECT_EQ(slice->read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 50);
}

TEST(ArchiveFile, ReadAllOfADiskFileAddsTwoZerosAndBecomesMemory)
{
    TempFolder dir;
    dir.write("ten.bin", "0123456789");
    ArchiveManager manager;
    manager.addArchive("work", dir.str());
    auto file = manager.openFile("ten.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind(), ArchiveFile::DiskFile);
    EXPECT_EQ(file->data(), nullptr);
    file->seek(4, 0);
    // readAll loads the whole file regardless of the current position, here 4.
    const uint8_t* bytes = file->readAll();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(file->kind(), ArchiveFile::MemoryFile);
    // The buffer holds the 10 content bytes followed by two zero bytes, and size() still reports
    // only the content.
    EXPECT_EQ(std::memcmp(bytes, "0123456789\0\0", 12), 0);
    EXPECT_EQ(file->data(), bytes);
    // Loading into memory keeps the position. The next read therefore continues from 4 and returns
    // the 6 remaining bytes.
    EXPECT_EQ(file->position(), 4);
    char rest[8];
    EXPECT_EQ(file->read(rest, 8), 6);
    EXPECT_EQ(std::string(rest, 6), "456789");
    EXPECT_EQ(file->displayPath(), NX2::utf8string(dir.str("ten.bin")));
}

TEST(ArchiveFile, ClosedFilesReadNothingUntilLoaded)
{
    TempFolder dir;
    ArchiveManager manager;
    for (const auto& file : hundredByteFiles(dir, manager)) {
        SCOPED_TRACE(file->kind());
        file->seek(20, 0);
        // The seek to 20 happens before close, so after load() the first byte read is 20. That
        // shows load restores the earlier position for all three file kinds.
        file->close();
        char byte = 0;
        EXPECT_EQ(file->read(&byte, 1), 0);
        file->load();
        ASSERT_EQ(file->read(&byte, 1), 1);
        EXPECT_EQ(byte, 20);
    }
}

TEST(ArchiveFile, UnscramblesOnce)
{
    TempFolder dir;
    std::string stored = "print('hello')";
    NX2::scrambleBuffer(stored.data(), int64_t(stored.size()));
    dir.write("s.lua", stored);
    ArchiveManager manager;
    manager.addArchive("work", dir.str());
    auto file = manager.openFile("s.lua");
    ASSERT_TRUE(file->isScrambled());
    // toggleScramble returns true only on the first call. The second call returns false and does
    // not scramble the data again, so the content stays plain.
    EXPECT_TRUE(file->toggleScramble());
    EXPECT_FALSE(file->toggleScramble());
    EXPECT_EQ(readAllText(file), "print('hello')");
}

TEST(ArchiveFile, EncArchivesDeliverPlainBytes)
{
    TempFolder dir;
    std::string stored = "secret text";
    NX2::scrambleBuffer(stored.data(), int64_t(stored.size()));
    NX2Test::writeZip(dir.str("enc.zip"), {{"t.txt", stored}});
    dir.write("encdir/t.txt", stored);
    ArchiveManager manager;
    // The third argument marks the archive as enc. Its entries are unscrambled on read, and
    // reloading a zip entry does not scramble it a second time.
    manager.addArchive("zip", dir.str("enc.zip"), true);
    auto zipped = manager.openFile("t.txt");
    EXPECT_EQ(readAllText(zipped), "secret text");
    zipped->close();
    zipped->load();
    EXPECT_EQ(readAllText(zipped), "secret text");

    // A disk file of an enc folder comes as stored until it is loaded again.
    manager.addArchive("dir", dir.str("encdir"), true);
    auto disk = manager.openFile("t.txt");
    // With two archives mounted, "dir" is searched first, so this t.txt comes from the folder on
    // disk.
    EXPECT_EQ(disk->kind(), ArchiveFile::DiskFile);
    disk->close();
    disk->load();
    EXPECT_EQ(readAllText(disk), "secret text");
}

TEST(ArchiveFile, OutlivesItsArchiveReadingNothing)
{
    TempFolder dir;
    std::vector<std::shared_ptr<ArchiveFile>> files;
    {
        ArchiveManager manager;
        files = hundredByteFiles(dir, manager);
        // The list ends up as the folder, zip and package files plus a second package slice, all
        // opened before the manager is destroyed.
        files.push_back(manager.openFile("after.bin"));
    }
    for (const auto& file : files) {
        ASSERT_TRUE(file);
        // Each file loses its owner when the manager goes away. From then on reads return 0 and
        // readAll returns null.
        EXPECT_EQ(file->owner(), nullptr);
        char byte;
        EXPECT_EQ(file->read(&byte, 1), 0);
        EXPECT_EQ(file->readAll(), nullptr);
        file->load();
        // Only non-disk files are checked after load(). A disk file may be able to reopen its own
        // path.
        if (file->kind() != ArchiveFile::DiskFile) {
            EXPECT_EQ(file->read(&byte, 1), 0);
        }
    }
}

TEST(ZipArchive, OversizedAndShortEntriesFailToRead)
{
    TempFolder dir;
    const std::string big(4096, 'b');
    NX2Test::writeZip(dir.str("big.zip"), {{"big.bin", big}, {"small.bin", "tiny"}});
    ArchiveManager manager;
    manager.addArchive("zip", dir.str("big.zip"));
    // The size limit is global, so it is raised again right after the open to keep later tests
    // unaffected. A refused entry still opens and reports its real size, but it has no data and
    // reads return 0.
    Archive::setMaxZipEntrySize(1024);
    auto refused = manager.openFile("big.bin");
    Archive::setMaxZipEntrySize(uint64_t(256) << 20);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->data(), nullptr);
    EXPECT_EQ(refused->size(), 4096u);
    char byte;
    EXPECT_EQ(refused->read(&byte, 1), 0);
    EXPECT_EQ(readAllText(manager.openFile("small.bin")), "tiny");

    // A stored entry whose directory claims more bytes than it holds.
    const std::string path = dir.str("short.zip");
    NX2Test::writeZip(path, {{"s.bin", "12345678"}}, true);
    std::string zip = NX2Test::readFileBytes(path);
    const size_t central = zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // Byte 24 of the central directory record is the low byte of the uncompressed size. Writing
    // 200 makes the entry claim more than the 8 bytes stored.
    zip[central + 24] = char(200);
    dir.write("short.zip", zip);
    ArchiveManager shortManager;
    shortManager.addArchive("zip", path);
    auto shortFile = shortManager.openFile("s.bin");
    ASSERT_TRUE(shortFile);
    EXPECT_EQ(shortFile->data(), nullptr);
}

TEST(ApplicationReadFile, ArchivesWithAnApplicationTheDiskWithout)
{
    TempFolder dir;
    dir.write("data/a.txt", "mounted");
    ASSERT_EQ(NX2::Application::getInstance(), nullptr);
    // Without an application instance, readFile reads disk paths directly, and a directory path
    // gives no file.
    EXPECT_EQ(readAllText(NX2::Application::readFile(dir.str("data/a.txt"))), "mounted");
    EXPECT_FALSE(NX2::Application::readFile(dir.str("data")));

    NX2::Application app;
    NX2::Application::setInstance(&app);
    app.addArchive("work", dir.str("data"));
    EXPECT_EQ(readAllText(NX2::Application::readFile("a.txt")), "mounted");
    // Once an instance is set, names resolve through its archives, so the same disk path no longer
    // opens. The instance is cleared at the end so other tests start without one.
    EXPECT_FALSE(NX2::Application::readFile(dir.str("data/a.txt")));
    NX2::Application::setInstance(nullptr);
}

TEST(ArchiveManager, ArchivesTableOfTheApplicationScript)
{
    TempFolder dir;
    dir.write("first/f.txt", "first");
    std::string stored = "second";
    NX2::scrambleBuffer(stored.data(), int64_t(stored.size()));
    NX2Test::writeZip(dir.str("second.zip"), {{"f.txt", stored}});
    NX2::LuaState lua;
    NX2::utf8string code = "return { archives = { { id = 'one', path = [[" + dir.str("first") + "]] },"
                           " { id = 'two', path = [[" + dir.str("second.zip") + "]], enc = 1 },"
                           " { id = 'none', path = [[" + dir.str("missing") + "]] } } }";
    const NX2::LuaVar entry = lua.runString(code);
    ASSERT_TRUE(entry.isTable());
    ArchiveManager manager;
    manager.init(entry);
    // Entries in the "archives" table mount in table order, so the later "two" is searched first,
    // and the missing path is skipped.
    EXPECT_EQ(ids(manager), (std::vector<std::string>{"two", "one", "root"}));
    EXPECT_TRUE(manager.archives()[0]->enc());
    EXPECT_FALSE(manager.archives()[1]->enc());
    // enc = 1 makes the zip's scrambled f.txt read as plain "second", and it hides the folder's
    // copy.
    EXPECT_EQ(readAllText(manager.openFile("f.txt")), "second");
}
