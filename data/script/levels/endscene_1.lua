-- The end scene after the finale's credits: the diner's floor with a closing line, for a few
-- seconds; then the calendar.
levelDesc = {
	class = "CorLevel",
	image = "floor:level",
	isGamePlayLevel = false,
	objects = {
		{ class = "Label", name = "the_end", font = "title", scale = 4, anchor = "center", x = 1024, y = 700,
			text = "The End" },
	},
	trigger = { class = "TriggerSystem", triggers = {
		{ trigger = "finalAnimEnd", delay = 6000 },
	} },
}
