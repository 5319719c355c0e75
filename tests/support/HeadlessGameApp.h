#pragma once
// The game's application as the program entry makes it, with only the platform parts replaced:
// the folder it starts from, a fixed 1920 x 1080 screen and a window without a desktop.

#include "engine/app/GameWindow.h"
#include "game/shell/CorApp.h"

#include <filesystem>
#include <memory>

namespace NX2::test {

class HeadlessGameApp : public CorApp {
public:
    explicit HeadlessGameApp(const std::filesystem::path& folder) : m_folder(folder.string()) {}

protected:
    utf8string getExecutableFolder() const override { return m_folder; }
    void getScreenSize(int& width, int& height) const override
    {
        width = 1920;
        height = 1080;
    }
    std::shared_ptr<GameWindow> createGameWindow(const utf8string&, int, int, int, int, int, int) override
    {
        return std::make_shared<GameWindow>(this);
    }

private:
    utf8string m_folder;
};

} // namespace NX2::test
