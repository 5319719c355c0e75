-- The calendar: the story's six restaurants side by side on a map that scrolls sideways, ten days
-- each along a road, the restaurants' signs over their areas, and a bar below with the way back
-- to the menu, the current day's play button and the buttons to the love moments and the trophies
-- with their counters. Each area's own decorations (trees on its first day, a flag on its second)
-- come up as the days are reached. The end-to-end test clicks where these descriptions put
-- things; keep the two in step.
scenes = scenes or {}

-- The day switches' look; the calendar gives them their picture, sounds and group. Their picture
-- has two frames, plain and checked, and no hover or pressed look: without the frame flags a
-- hovered or pressed day would show the checked frame.
setups = setups or {}
setups.swtch = { class = "Switch", hitMaskThreshold = 0, hasHighlightFrame = false, hasPressedDownFrame = false }

-- Where day n of a restaurant's area stands: five along the upper road, five back along the lower.
local AREA_WIDTH = 900
local MAP_HEIGHT = 1200
local function dayPosition(restaurant, shift)
	local left = (restaurant - 1) * AREA_WIDTH
	if shift <= 5 then
		return left + 140 + (shift - 1) * 150, 410
	end
	return left + 740 - (shift - 6) * 150, 670
end

-- Each restaurant's area in its own tint.
local tints = {
	{ r = 1, g = 0.86, b = 0.82 }, { r = 0.84, g = 1, b = 0.86 }, { r = 0.84, g = 0.9, b = 1 },
	{ r = 1, g = 0.96, b = 0.8 }, { r = 0.94, g = 0.86, b = 1 }, { r = 0.82, g = 1, b = 1 },
}

local map = {}
for restaurant = 1, 6 do
	local left = (restaurant - 1) * AREA_WIDTH
	local first = 10 * (restaurant - 1) + 1
	map[#map + 1] = { class = "PatchSprite", name = "patch" .. restaurant, x = left, y = 160,
		levelStartId = first, numLevels = 10, color = tints[restaurant],
		imageName = "area:calendar", imageGrayName = "area_gray:calendar" }
end
-- The restaurants' names, written over their signs under the restaurant's number, which the day
-- cards and the shift's title card name it by.
local restaurantNames = { "Corner Diner", "Harbour Grill", "Garden Bistro", "Sunny Cafe", "Night Market", "Sky Terrace" }
for restaurant = 1, 6 do
	local left = (restaurant - 1) * AREA_WIDTH
	local first = 10 * (restaurant - 1) + 1
	map[#map + 1] = { class = "Button", name = "rest" .. restaurant, image = "rest" .. restaurant .. ":calendar",
		anchor = "center", x = left + 450, y = 100,
		label = { class = "Label", font = "title", text = restaurantNames[restaurant], scale = 1.5 },
		children = { { class = "Label", name = "rest_number", font = "title", text = "Restaurant " .. restaurant,
			scale = 1.1, anchor = "bottom", x = 0, y = -40 } } }
	-- The area's decorations: two trees with its first day, a flag with its second.
	map[#map + 1] = { class = "Sprite", name = "extraObject" .. first .. "_1", image = "tree:calendar",
		anchor = "bottom", x = left + 90, y = 330 }
	map[#map + 1] = { class = "Sprite", name = "extraObject" .. first .. "_2", image = "tree:calendar",
		anchor = "bottom", x = left + 820, y = 330 }
	map[#map + 1] = { class = "Sprite", name = "extraObject" .. (first + 1) .. "_1", image = "flag:calendar",
		anchor = "bottom", x = left + 500, y = 840 }
end
for n = 1, 60 do
	local restaurant = math.floor((n - 1) / 10) + 1
	local x, y = dayPosition(restaurant, (n - 1) % 10 + 1)
	map[#map + 1] = { class = "DaySprite", name = "day" .. n, x = x, y = y }
end

-- A button of the bar with its four state frames and a caption.
local function barButton(name, x, caption)
	return { class = "Button", name = name, image = "small_button:selection_scene", anchor = "center", x = x,
		y = 1440, clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = caption, scale = 2 } }
end

-- A button of the bar with its counter: a bubble at its upper right and the count in it.
local function countedButton(name, image, x)
	return { class = "Button", name = name, image = image, anchor = "center", x = x, y = 1440,
		clickSound = "SOUND_BUTTON", soundSection = "default" },
		{ class = "Sprite", name = name .. "_left", image = "counter:calendar", anchor = "center", x = x + 60,
			y = 1380, visible = false },
		{ class = "Label", name = name .. "_left_text", font = "title", anchor = "center", x = x + 60, y = 1380,
			visible = false }
end

local components = {
	{ class = "Sprite", name = "background", draw = "color", color = { r = 0.18, g = 0.3, b = 0.22 }, x = -512, width = 3072,
		height = 1536 },
	{ class = "ScrollPanel", name = "scroll", x = 0, y = 60, width = 2048, height = MAP_HEIGHT, components = map },
	{ class = "Sprite", name = "bar", image = "guibar:selection_scene", x = 0, y = 1336 },
	barButton("mainmenu", 260, "Menu"),
	barButton("play", 1024, "Play"),
}
local function append(list, ...)
	for _, part in ipairs({ ... }) do
		list[#list + 1] = part
	end
end
append(components, countedButton("lovemoments", "love_button:calendar", 1560))
append(components, countedButton("collectables", "trophy_button:calendar", 1820))

-- The map spans the screen's whole width: the scene keeps its 2048 units across the middle of a
-- wider screen, and the map reaches out over the strips beside them. Where the screen's left edge
-- lies in the scene's units, and how wide the screen is in them.
local fit = fitToScreen()
local function screenSpan()
	local scale = math.min(1, nxf.getUnitHeight() / 1536)
	local width = math.max(2048, nxf.getUnitWidth() / scale)
	return (2048 - width) / 2, width
end

scenes.calendar_extrava = { class = "CalendarScene", components = components,
	layout = function(self)
		fit(self)
		local panel = self:getComponents():getChild("scroll")
		if not panel then
			return
		end
		local left, width = screenSpan()
		-- The bar first: the panel is never narrower than its bar.
		local bar = panel.horizontalScroll
		if bar then
			bar.width = width
			bar.maxPos = { x = width - 20, y = 12 }
		end
		panel.x = left
		panel.width = width
	end,
	-- A bar along the bottom of the map: drag its knob, or drag the map itself.
	addScrollBar = function(self)
		local panel = self:getComponents():getChild("scroll")
		if not panel then
			return
		end
		-- The knob's middle runs from half its width in from either end, along the bar's middle.
		local _, width = screenSpan()
		local bar = self:newChild{ class = "Slider", name = "calendarScrollBar", draw = "color",
			color = { r = 0.12, g = 0.2, b = 0.15 }, width = width, height = 24, minX = 20, maxX = width - 20, minY = 12,
			maxY = 12 }
		bar.button = "scroll_knob:calendar"
		panel.horizontalScroll = bar
		-- The panel's height stands the bar along its bottom edge.
		panel.height = MAP_HEIGHT
	end,
}
