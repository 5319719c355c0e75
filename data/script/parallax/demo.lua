-- The demo level's window on the street: a sky, hills and a fence scroll past at three speeds.
-- Each time the fence comes round it counts one more pass in the object's table.
return {
	width = 380, height = 200,
	layers = {
		{ class = "ParallaxLayer", name = "sky", background = "parallax_sky:level", speedMultiplier = 0.25 },
		{ class = "ParallaxLayer", name = "hills", background = "parallax_hills:level", speedMultiplier = 0.6 },
		{ class = "ParallaxLayer", name = "fence", background = "parallax_fence:level", speedMultiplier = 1.5,
			trigger = function(object, layer) object.passes = (object.passes or 0) + 1 end },
	},
	init = function(object) object.passes = 0 end,
	start = 300,
}
