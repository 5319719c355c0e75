-- A scroll panel and a slider. Bottom right: a panel with a vertical bar over a column of
-- characters (drag the knob or click the bar); right of the middle: a slider whose value is the
-- alpha of the checker beside it.
-- The demo scene adds them when it is built (demoScene.lua).

function addDemoScroll(scene)
	-- Tracks are plain colour bars; the thumbs are the knob's four frames (normal, over, pressed,
	-- disabled).
	local barColor = { r = 0.35, g = 0.35, b = 0.45 }

	local column = {}
	for i = 0, 3 do
		column[#column + 1] = { class = "Sprite", image = "character:default", x = 40, y = i * 90 }
	end
	local panel = scene:newChild{ class = "ScrollPanel", name = "demoScrollPanel", x = 870, y = 596, width = 140,
		height = 160, components = column }
	-- The bar gets its thumb first, so attaching it fits the track to the thumb; the panel's width
	-- then stands it inside the right edge.
	local bar = scene:newChild{ class = "Slider", name = "demoScrollBar", vertical = true, draw = "color",
		color = barColor, width = 12, height = 160 }
	bar.button = "knob:default"
	panel.verticalScroll = bar
	panel.width = 140

	local faded = scene:newChild{ class = "Sprite", name = "demoFaded", image = "checker:default", x = 880, y = 272 }
	local fader = scene:newChild{ class = "Slider", name = "demoFader", draw = "color", color = barColor, x = 640,
		y = 300, width = 200, height = 8, minX = 8, minY = 4, maxX = 192, maxY = 4, value = 1 }
	fader.button = "knob:default"
	function fader:valueChanged()
		faded.alpha = self.value
	end
	fader.value = 0.6
end
