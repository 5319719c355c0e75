-- The demo level's own scenes, gathered into "animationsList" when the level loads. The level's
-- task system makes a scene by its name (see the level script): one actor plays its steps one after
-- the other. The opening scene walks the hero two cells to the right, turns her to face the diner
-- and has her wave twice before she stands as she did.
-- After the shift, "postShift" is the closing story: the heroine walks to the door and waves
-- goodbye while the level waits (it may be skipped).
animationsDesc = {
	{ name = "initScene", actor = "hero", steps = {
		{ class = "WalkToTask", target = { x = 1248, y = 1024 } },
		{ class = "DirectionTask", direction = "down" },
		{ class = "PlayAnimationTask", animation = "wave", cycles = 2, frameTime = 150, wait = true,
			whenFinished = "default" },
	} },
	{ name = "postShift", actor = "hero", exclusive = true, steps = {
		{ class = "WalkToTask", target = { x = 320, y = 1216 } },
		{ class = "DirectionTask", direction = "down" },
		{ class = "PlayAnimationTask", animation = "wave", cycles = 2, frameTime = 150, wait = true,
			whenFinished = "default" },
	} },
}
