-- The story's first chapter as the family tree replays it: a cousin's tale from the jungle on the
-- diner's floor, a few seconds long; then the calendar.
levelDesc = {
	class = "CorLevel",
	image = "floor:level",
	isGamePlayLevel = false,
	objects = {
		{ class = "SpriteExt", name = "jungle_tale", image = "9:characterintro", x = 814, y = 420 },
	},
	trigger = { class = "TriggerSystem", triggers = {
		{ trigger = "finalAnimEnd", delay = 5000 },
	} },
}

nxf.loadfile("script/levels/still_level.lua")
makeStillLevel(levelDesc)
