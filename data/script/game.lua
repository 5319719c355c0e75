-- The story as far as the demo has it: one episode in the diner whose first shift plays the demo
-- level, and the scene it is played in. The splash goes straight to "game" for a player at the
-- first shift; the level's GUI bar comes from the scene's table.
shifts = {
	{ room = "diner",
		{ levels = { { "script/levels/demo_1.lua" } } },
	},
}

scenes = scenes or {}
scenes.game = { class = "SceneGame",
	guiBar = { class = "Sprite", name = "GUI_BAR", image = "bar:level", x = 0, y = 1408 },
}
