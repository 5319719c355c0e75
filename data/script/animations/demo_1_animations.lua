-- The demo level's own animations, gathered into "animationsList" when the level loads: the sign
-- swings once when the diner opens.
animationsDesc = {
	{ name = "openSign", actors = { "sign" }, steps = { { animation = "swing", cycles = 1 } } },
}
