#pragma once
// The media application with a recording renderer for the pictures and a fake clock for the
// playback clock, and clips written into its archive folder.

#include "MediaFixture.h"

#include "engine/media/TheoraData.h"
#include "engine/render/ImageData.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageFrame.h"

#include "support/FakeClock.h"
#include "support/RecordingRenderer.h"
#include "support/VideoFixtures.h"

#include <memory>
#include <string>

namespace NX2Test {

class VideoTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        useRenderer();
    }
    void TearDown() override
    {
        // The renderer is a script object: it goes before the application's script state.
        app->setRenderer(nullptr);
        renderer.reset();
        MediaTest::TearDown();
    }

    void useRenderer()
    {
        renderer = std::make_shared<NX2::testing::RecordingRenderer>();
        renderer->init();
        app->setRenderer(renderer);
    }
    // The application again, its sound going to the real output (SDL's, whose thread pulls).
    void restartWithDeviceOutput()
    {
        app->setRenderer(nullptr);
        renderer.reset();
        app.reset();
        NX2::SoundManager::shutdownSoundLibrary();
        NX2::audio::setOutputMaker([] { return NX2::audio::makeSdlOutput(); });
        app = std::make_unique<MediaApp>();
        app->addArchive("work", dir.str());
        app->activate(true);
        app->startSound();
        useRenderer();
    }

    // The clip written under the name; the name back.
    std::string clip(const std::string& name, const fixtures::ClipOptions& options)
    {
        writeBytes(name, fixtures::videoClip(options));
        return name;
    }
    std::shared_ptr<NX2::TheoraData> open(const std::string& name)
    {
        auto data = std::make_shared<NX2::TheoraData>();
        EXPECT_TRUE(data->openStream(name, renderer.get())) << name;
        return data;
    }

    // A pixel of the picture image's texture, 0 without one.
    static uint32_t pixel(const std::shared_ptr<NX2::Image>& image, int x, int y)
    {
        const auto frame = image ? image->getFirstFrame() : nullptr;
        auto* data = frame ? dynamic_cast<NX2::testing::MemoryImageData*>(frame->texture.get()) : nullptr;
        return data ? data->pixels[static_cast<size_t>(y) * data->getTextureWidth() + x] : 0u;
    }
    static int shownFrame(const NX2::TheoraData& data) { return fixtures::frameOfPixel(pixel(data.getPictureImage(), 8, 8)); }

    // Installed before the fixture's application exists: the playback clock reads it.
    NX2::test::FakeClock clock{5000};
    std::shared_ptr<NX2::testing::RecordingRenderer> renderer;
};

} // namespace NX2Test
