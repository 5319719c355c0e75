#pragma once
// The HUD's bar of the level event's progress (the node "EVENTBAR"). So far it only holds the
// progress value, which the level's telemetry reports.

#include "engine/scene/Sprite.h"

class EventBar : public NX2::Sprite {
public:
    // 0 to 1.
    float progress = 0.0f;
};
