-- The trophy room: twenty cups, four rows of five, in a box whose first child becomes the pointed
-- cup's highlight (the shine turns in it), the pointed cup's title, description and progress on
-- the right, and a bar below with the way back and the credits. The end-to-end test points where
-- these descriptions put things; keep the two in step.
scenes = scenes or {}

local cups = {}
for n = 1, 20 do
	local row = math.floor((n - 1) / 5)
	local column = (n - 1) % 5
	cups[#cups + 1] = { class = "SpriteExt", name = "trophy_" .. n, x = 30 + column * 210, y = 30 + row * 240 }
end

local function barButton(name, x, caption)
	return { class = "Button", name = name, image = "small_button:selection_scene", anchor = "center", x = x,
		y = 1440, clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = caption, scale = 2 } }
end

scenes.trophy = { class = "SceneTrophy", layout = fitToScreen(), components = {
	{ class = "Sprite", name = "background", draw = "color", color = { r = 0.2, g = 0.14, b = 0.1 }, x = -512, width = 3072,
		height = 1536 },
	-- Behind the box: the box's first child is the highlight, drawn behind the cups.
	{ class = "Sprite", name = "boxBackground", draw = "color", color = { r = 0.3, g = 0.22, b = 0.16 }, x = 80,
		y = 120, width = 1100, height = 1000 },
	{ class = "Sprite", name = "NODE_BOX_HIGHLIGHT", x = 80, y = 120, children = cups },
	-- It turns about its middle, which stands on the middle of the pointed cup's box of 160 units:
	-- (80, 80) there, drawn through the highlight, which is squeezed to 0.6 of its height.
	{ class = "Sprite", name = "shine", image = "shine:trophy_scene", anchor = "center", x = 80, y = 80 / 0.6 },
	{ class = "Label", name = "LABEL_TROPHY_TITLE", font = "title", x = 1260, y = 160, maxWidth = 700 },
	{ class = "Label", name = "LABEL_TROPHY_DESCRIPTION", font = "sans", x = 1260, y = 300, maxWidth = 700,
		y1 = 300, y2 = 380 },
	{ class = "Label", name = "LABEL_TROPHY_COUNTER", font = "sans", x = 1260, y = 300 },
	{ class = "Sprite", name = "bar", image = "guibar:selection_scene", x = 0, y = 1336 },
	barButton("BUTTON_BACK", 260, "Back"),
	barButton("BUTTON_SHOW", 1024, "Credits"),
	barButton("gamecenter", 1780, "Center"),
} }
