/*
 * Checks how Sound and Stream entries of a Lua resource list become loaded objects: which stored
 * file an entry ends on when its listed name is absent, what a file that does not decode leaves
 * behind, and which one-line log messages broken Ogg files produce. Each test writes files through
 * the fixture, lists them, then reads the results back through resources().
 */
#include "MediaFixture.h"

#include "engine/app/Log.h"
#include "engine/resources/ResourceObject.h"

using namespace NX2Test;

// Every entry lists a.ogg in its own folder caseN/, but the file stored there is a.mp3, a.m4a,
// a.ogg or nothing; the resource must end on the stored name, or report file not found when
// nothing is stored.
TEST_F(MediaTest, SoundAndStreamEntriesFindTheStoredFormat)
{
    // Sound cases store the WAV bytes and Stream cases the Ogg bytes, under whatever name and
    // extension the case gives.
    const auto wav = fixtures::wavFile(fixtures::sinePcm(4410, 1, 44100, 440.0), 1, 44100);
    const auto ogg = fixtures::oggFile(fixtures::sinePcm(4410, 1, 44100, 440.0), 1, 44100);
    struct Case {
        const char* kind;
        const char* present;  // file stored, "" for none
        const char* loaded;   // file the resource ends on, "" when not found
    };
    const Case cases[] = {
        {"Sound", "a.mp3", "a.mp3"}, {"Sound", "a.m4a", "a.m4a"}, {"Sound", "a.ogg", "a.ogg"}, {"Sound", "", ""},
        {"Stream", "a.mp3", "a.mp3"}, {"Stream", "a.m4a", "a.m4a"}, {"Stream", "a.ogg", "a.ogg"}, {"Stream", "", ""},
    };
    std::string code = "resourceList = {\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string folder = "case" + std::to_string(i) + "/";
        // An empty present string writes nothing, which sets up the not-found cases 3 and 7.
        if (*cases[i].present)
            writeBytes(folder + cases[i].present, std::string(cases[i].kind) == "Sound" ? wav : ogg);
        code += "[\"" + folder + "a.ogg\"] = { class = \"" + cases[i].kind + "\", id = \"r" + std::to_string(i) + "\", sections = \"default\" },\n";
    }
    list(code + "}");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "r" + std::to_string(i);
        const bool sound = std::string(cases[i].kind) == "Sound";
        // The typed getters give null for entries that did not load; findResource below still
        // returns the entry itself so its error can be read.
        const bool found = sound ? resources().getSound(id) != nullptr : resources().getStream(id) != nullptr;
        const auto resource = resources().findResource(id);
        ASSERT_NE(resource, nullptr) << i;
        if (*cases[i].loaded) {
            EXPECT_TRUE(found) << i << " " << resource->getFile().str() << " " << resource->getError();
            EXPECT_EQ(resource->getFile().str(), "case" + std::to_string(i) + "/" + cases[i].loaded) << i;
        } else {
            EXPECT_FALSE(found) << i;
            EXPECT_EQ(resource->getError(), NX2::ResourceObject::ErrorFileNotFound) << i;
            EXPECT_EQ(NX2::ResourceObject::getErrorText(resource->getError()).str(), "File not found.") << i;
            EXPECT_FALSE(resource->isLoaded()) << i;
        }
    }
    // r0 holds WAV bytes under the name a.mp3, yet its sound must carry a sample.
    EXPECT_NE(resources().getSound("r0")->getSample(), nullptr);
}

TEST_F(MediaTest, SoundThatDoesNotDecodeLoadsWithoutSample)
{
    dir.write("bad.mp3", "not a sound at all");
    // The list names bad.ogg while only bad.mp3 exists, so the entry ends on a file of plain text.
    list(R"(resourceList = { ["bad.ogg"] = { class = "Sound", id = "bad", sections = "default", pitch = 2 } })");
    // The getter gives null, yet the resource counts as loaded with an unspecified error and still
    // owns a Sound that cannot play (-1), keeps the list's pitch of 2 and has a panning of 1.
    EXPECT_EQ(resources().getSound("bad"), nullptr);
    const auto resource = std::dynamic_pointer_cast<NX2::ResourceSound>(resources().findResource("bad"));
    ASSERT_NE(resource, nullptr);
    EXPECT_TRUE(resource->isLoaded());
    EXPECT_EQ(resource->getError(), NX2::ResourceObject::ErrorUnspecified);
    ASSERT_NE(resource->getSound(), nullptr);
    EXPECT_EQ(resource->getSound()->play(), -1);
    EXPECT_EQ(resource->getSound()->getPitch(), 2.0f);
    EXPECT_EQ(resource->getSound()->getPanning(), 1.0f);
}

// A sound or piece of music whose file is broken says so in one line naming the file: an Ogg sound
// cut short, an empty one, and music cut short (which plays as far as it goes).
TEST_F(MediaTest, BadSoundFilesSayWhatIsWrongWithThem)
{
    const auto ogg = fixtures::oggFile(fixtures::sinePcm(44100, 1, 44100, 440.0), 1, 44100);
    // Two thirds of a one-second mono Ogg: a sound cut short.
    writeBytes("cut.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + ogg.size() * 2 / 3));
    writeBytes("empty.ogg", {});
    const auto music = fixtures::oggFile(fixtures::sinePcm(88200, 2, 44100, 300.0), 2, 44100, 0.0f);
    // Half of a two-second stereo Ogg listed as music; whole.ogg holds the complete file and must
    // log nothing.
    writeBytes("song.ogg", std::vector<uint8_t>(music.begin(), music.begin() + music.size() / 2));
    writeBytes("whole.ogg", music);
    std::vector<std::string> lines;
    NX2::setLogHook([&lines](const NX2::utf8string& line) { lines.push_back(line.str()); });
    list(R"(resourceList = {
        ["cut.ogg"] = { class = "Sound", id = "cut", sections = "default" },
        ["empty.ogg"] = { class = "Sound", id = "empty", sections = "default" },
        ["song.ogg"] = { class = "Stream", id = "song", sections = "music" },
        ["whole.ogg"] = { class = "Stream", id = "whole", sections = "music" },
    })");
    EXPECT_EQ(resources().getSound("cut"), nullptr);
    EXPECT_EQ(resources().getSound("empty"), nullptr);
    for (const char* id : {"song", "whole"}) {
        const auto stream = resources().getStream(id);
        ASSERT_NE(stream, nullptr) << id;
        // Each stream is started as music and the manager stepped by 16 ms while the hook is still
        // set, so lines logged during playing are collected too.
        sound().playMusic(0, 0, stream, 0, 1.0f);
        sound().update(16);
    }
    // The hook captures the local vector by reference, so it is removed before the vector goes out
    // of scope.
    NX2::setLogHook(nullptr);

    const std::pair<const char*, const char*> expected[] = {
        {"cut.ogg", "cut short"}, {"empty.ogg", "empty"}, {"song.ogg", "cut short"}};
    for (const auto& [file, what] : expected) {
        int said = 0;
        for (const std::string& line : lines)
            said += line.find(file) != std::string::npos && line.find(what) != std::string::npos;
        EXPECT_EQ(said, 1) << file;
    }
    // Three lines in all, so whole.ogg adds none and no file is reported twice.
    EXPECT_EQ(lines.size(), 3u);
}
