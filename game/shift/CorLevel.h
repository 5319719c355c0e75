#pragma once
// The restaurant's level: the generic level built into one shift. Its description reader runs the
// generic reader and then makes the parts in their fixed order (task system and highlight blink,
// the ten layers, the walk grid, objects and areas, the view, the GUI and bars from the current
// scene's table, the event and the trigger system, the hero named by "heroId"), lets the script
// prepare ("defaultOnPreInitialized", then "preInitializeLevel"), shows the choices between shifts,
// initialises the level (object groups from "controllers" and the waiting positions of the desks'
// queues) and last asks the task system's scripts for the opening scene "initScene".

#include "engine/script/ObjectFactory.h"
#include "game/level/Level.h"

class CorLevel : public Level {
public:
    using CorLevelFactory = NX2::NodeFactoryOf<CorLevel>;

    // The screen area the view moves the level in.
    static constexpr float VIEW_WIDTH = 2048.0f;
    static constexpr float VIEW_HEIGHT = 1536.0f;

    CorLevel();
    ~CorLevel() override;

    // Declares "Level" first when missing, then "CorLevel" on it.
    static void registerClass(NX2::LuaState* state);
    static void exportToLua(NX2::LuaVar& classTable);

    void setup(const NX2::LuaVar& description) override;
    // Sizes the grid from its "cells" rows ("gridWidth" and "gridHeight" grow to hold them), then
    // the generic grid (flags and stamped obstructions).
    NX2::SmartPtr<Grid> createGrid(const NX2::LuaVar& description) override;
    // The generic areas, then every area of the level shown in the grid layer.
    void addAreas(const NX2::LuaVar& descriptions) override;

    // Object groups from "controllers" and the desks' waiting positions.
    virtual void initializeLevel();

    // The music falls silent when the level ends.
    bool playEndLevelSound = true;
};
