#pragma once
// A player for tests and benchmarks that plays through the window only: it reads where things are
// from the running program (a node's place on screen), turns game units into window pixels the way
// the window's input turns them back, and hands the window mouse and keyboard events. It never calls a game
// operation: what a click does is the program's business. The level may be replaced by any frame
// (a trigger, "nextLevel"), so it looks nodes up again for every click instead of keeping them.

#include "engine/app/Application.h"
#include "engine/app/GameWindow.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/GameTree.h"
#include "engine/widgets/Dialog.h"
#include "platform/window/WindowEvent.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace NX2Test {

class ScriptedPlayer {
public:
    // frame runs one frame of the program; the player steps frames between its events as a hand does.
    ScriptedPlayer(NX2::Application& app, std::function<void()> frame) : m_app(app), m_frame(std::move(frame)) {}

    struct Pixel {
        int x = 0;
        int y = 0;
    };

    // The window pixel showing the game point (units): the inverse of the window's input mapping.
    Pixel pixelOf(float x, float y) const
    {
        const NX2::GameWindow* window = m_app.getGameWindow();
        const float scale = window ? window->getScale() : 1.0f;
        const float fx = window && window->inputFactorX != 0.0f ? window->inputFactorX : 1.0f;
        const float fy = window && window->inputFactorY != 0.0f ? window->inputFactorY : 1.0f;
        const float ox = window ? window->inputOffsetX : 0.0f;
        const float oy = window ? window->inputOffsetY : 0.0f;
        return {static_cast<int>(std::lround((x * scale + ox) / fx)), static_cast<int>(std::lround((y * scale + oy) / fy))};
    }

    // The pixel of a node's point (dx, dy) in its own units from its place.
    Pixel pixelOf(const NX2::GameNode& node, float dx = 0.0f, float dy = 0.0f) const
    {
        const NX2::PointF at = node.toGlobal(dx, dy);
        return pixelOf(at.x, at.y);
    }

    // The first node of that name in the game tree, looked up now.
    NX2::GameNode* find(const char* name) const
    {
        NX2::GameTree* tree = m_app.getGameTree();
        return tree ? tree->findChild(name, true) : nullptr;
    }

    // Move there, press and let go, a frame after each, as the demo's hand does.
    void click(Pixel p)
    {
        send(NX2::platform::EventKind::MouseMove, p);
        m_frame();
        send(NX2::platform::EventKind::MouseDown, p);
        m_frame();
        send(NX2::platform::EventKind::MouseUp, p);
        m_frame();
        m_clicks.push_back(p);
    }

    // Pressed at one pixel, moved to the other and let go there, a frame after each, as a hand drags.
    void drag(Pixel from, Pixel to)
    {
        send(NX2::platform::EventKind::MouseMove, from);
        m_frame();
        send(NX2::platform::EventKind::MouseDown, from);
        m_frame();
        NX2::platform::WindowEvent move;
        move.kind = NX2::platform::EventKind::MouseMove;
        move.heldButtons = uint32_t(NX2::platform::ButtonLeft);
        move.x = to.x;
        move.y = to.y;
        deliver(move);
        m_frame();
        send(NX2::platform::EventKind::MouseUp, to);
        m_frame();
    }

    // A click on the node's point; false (and no click) when no node of that name is there now.
    bool clickNode(const char* name, float dx = 0.0f, float dy = 0.0f)
    {
        const NX2::GameNode* node = find(name);
        if (!node)
            return false;
        click(pixelOf(*node, dx, dy));
        return true;
    }

    // A click on the middle of what the node shows.
    bool clickMiddleOf(const char* name)
    {
        const NX2::GameNode* node = find(name);
        if (!node)
            return false;
        const NX2::PointF middle = node->getScreenCenter();
        click(pixelOf(middle.x, middle.y));
        return true;
    }

    // The shift's top button, then yes to the question it asks before it leaves the day once that
    // takes input (at most limit frames); false when either is not there to click.
    bool leaveTheDay(int limit = 120)
    {
        if (!clickMiddleOf("calendar"))
            return false;
        for (int i = 0; i < limit; ++i) {
            const auto* question = dynamic_cast<const NX2::Dialog*>(find("TEXT_GOTO_CALENDAR"));
            const NX2::GameNode* yes = question ? question->findChild("BUTTON_YES", true) : nullptr;
            if (yes && question->isChildrenInputActive() && question->getFullColor().alpha >= 1.0f) {
                const NX2::PointF middle = yes->getScreenCenter();
                click(pixelOf(middle.x, middle.y));
                return true;
            }
            m_frame();
        }
        return false;
    }

    // Typed as a keyboard does: a character a frame.
    void type(const std::u32string& text)
    {
        for (const char32_t letter : text) {
            NX2::platform::WindowEvent event;
            event.kind = NX2::platform::EventKind::Character;
            event.codePoint = static_cast<uint32_t>(letter);
            deliver(event);
            m_frame();
        }
    }

    // A key pressed and let go, then a frame.
    void press(uint32_t virtualKey)
    {
        for (const auto kind : {NX2::platform::EventKind::KeyDown, NX2::platform::EventKind::KeyUp}) {
            NX2::platform::WindowEvent event;
            event.kind = kind;
            event.virtualKey = virtualKey;
            deliver(event);
        }
        m_frame();
    }

    // Every click made, in order: a run's click list.
    const std::vector<Pixel>& clicks() const { return m_clicks; }

private:
    void send(NX2::platform::EventKind kind, Pixel p)
    {
        NX2::platform::WindowEvent event;
        event.kind = kind;
        event.button = kind == NX2::platform::EventKind::MouseMove ? 0u : uint32_t(NX2::platform::ButtonLeft);
        event.heldButtons = kind == NX2::platform::EventKind::MouseDown ? uint32_t(NX2::platform::ButtonLeft) : 0u;
        event.x = p.x;
        event.y = p.y;
        deliver(event);
    }

    void deliver(const NX2::platform::WindowEvent& event)
    {
        if (NX2::GameWindow* window = m_app.getGameWindow())
            window->windowProc(event);
    }

    NX2::Application& m_app;
    std::function<void()> m_frame;
    std::vector<Pixel> m_clicks;
};

} // namespace NX2Test
