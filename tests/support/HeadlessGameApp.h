#pragma once
// The game's application as the program entry makes it, with only the platform parts replaced:
// the folder it starts from, a fixed screen (1920 x 1080 unless the test says otherwise), a
// window without a desktop and, when asked, a renderer that records its draws in memory.

#include "engine/app/GameWindow.h"
#include "game/shell/CorApp.h"
#include "support/RecordingRenderer.h"

#include <filesystem>
#include <memory>

namespace NX2::test {

class HeadlessGameApp : public CorApp {
public:
    explicit HeadlessGameApp(const std::filesystem::path& folder) : m_folder(folder.string()) {}

    // Read at start-up and whenever the game asks for the screen.
    int screenWidth = 1920;
    int screenHeight = 1080;
    // A "Renderer" entry then makes a device-free renderer.
    bool recordingRenderer = false;

protected:
    utf8string getExecutableFolder() const override { return m_folder; }
    void getScreenSize(int& width, int& height) const override
    {
        width = screenWidth;
        height = screenHeight;
    }
    std::shared_ptr<GameWindow> createGameWindow(const utf8string&, int, int, int unitWidth, int unitHeight,
                                                 int builtForWidth, int builtForHeight) override
    {
        auto window = std::make_shared<GameWindow>(this);
        window->setUnitSize(static_cast<float>(unitWidth), static_cast<float>(unitHeight));
        window->setBuiltFor(builtForWidth, builtForHeight);
        return window;
    }
    std::shared_ptr<Renderer> createRenderer() override
    {
        if (recordingRenderer)
            return std::make_shared<NX2::testing::RecordingRenderer>();
        return CorApp::createRenderer();
    }

private:
    utf8string m_folder;
};

} // namespace NX2::test
