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

-- The tale sells nothing and opens with no scene of its own.
function levelDesc:onLevelInitialized()
	if taskSystem then
		function taskSystem:createAnimation() return nil end
	end
end
function levelDesc:onProductsInitialized() end
