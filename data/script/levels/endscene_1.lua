-- The end scene after the finale's credits: the diner's floor with the game's sign in the middle,
-- for a few seconds; then the calendar.
levelDesc = {
	class = "CorLevel",
	image = "floor:level",
	isGamePlayLevel = false,
	objects = {
		{ class = "SpriteExt", name = "the_end", image = "credits_logo:credits", x = 724, y = 600 },
	},
	trigger = { class = "TriggerSystem", triggers = {
		{ trigger = "finalAnimEnd", delay = 6000 },
	} },
}

nxf.loadfile("script/levels/still_level.lua")
makeStillLevel(levelDesc)
