-- The game's first scenes, laid out in the design size of 2048 x 1536 units: the publisher's
-- picture on the splash (its pictures are found by name under branding/), the main menu and the
-- transitions between them. The end-to-end test samples the pixels where these descriptions put
-- things; keep the two in step.
scenes = scenes or {}

-- How long the publisher's picture stays at full strength (between its fades), in milliseconds.
SPLASH_DISPLAY_TIME = 1200

-- The scene's origin in the middle of the screen: the picture is placed about it, and with it the
-- name card of a first start. Both are drawn for four to three: on a less tall screen they are made
-- smaller to its height, as the menus are. The scene itself still spans the whole screen, so that
-- what covers the scene (the name card's darkening) covers the screen edge to edge.
scenes.splash = { class = "SceneSplash", anchor = "center", x = 1024, y = 768, layout = function(scene)
	local scale = math.min(1, nxf.getUnitHeight() / 1536)
	scene.scale = scale
	scene.width = nxf.getUnitWidth() / scale
	scene.height = nxf.getUnitHeight() / scale
	scene.x = nxf.getUnitWidth() / 2
	scene.y = nxf.getUnitHeight() / 2
end }

-- A fade through black, with a loading line on the way to the calendar.
scenes.splashTransition = { class = "FadeBlackTransition", time = 400 }
scenes.defaultTransition = { class = "FadeBlackTransition", time = 400, showDelay = 200, showTime = 600,
	children = {
		{ class = "Label", name = "LOADING_LABEL", font = "title", text = "Loading", scale = 2, x = 880, y = 720 },
	} }

-- A button of the menu with its four state frames, a caption and the click sound.
local function menuButton(name, image, x, y, caption)
	return { class = "Button", name = name, image = image, anchor = "center", x = x, y = y,
		clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = caption, scale = 2 } }
end

-- The wallpaper, three tiles wide: the strip moves right and jumps back by a whole tile.
local wallTiles = {}
for i = -1, 1 do
	wallTiles[#wallTiles + 1] = { class = "Sprite", image = "wall:selection_scene", scale = 2, x = i * 2048 }
end

-- The scene makes its exit and bonus buttons itself, once its layout is built; they get their
-- captions and click sound when it shows.
local madeButtons = { button_exit = "Exit", button_extra = "Extras" }
local function captionMadeButtons(scene)
	for name, caption in pairs(madeButtons) do
		local button = scene:getChild(name)
		if button and not button.label then
			button:setup{ clickSound = "SOUND_BUTTON", soundSection = "default",
				label = { class = "Label", font = "title", text = caption, scale = 1.5 } }
		end
	end
end

scenes.selection = { class = "SelectionScene", onShow = captionMadeButtons, layout = fitToScreen(), components = {
	{ class = "Sprite", name = "scrolling_background", children = wallTiles },
	{ class = "Sprite", name = "title_board", image = "sign:selection_scene", anchor = "top", x = 1024, y = 60 },
	{ class = "Label", name = "title_text", font = "title", text = "Corner Diner", scale = 3, anchor = "top",
		x = 1024, y = 110, color0 = { r = 1, g = 0.86, b = 0.4 } },
	{ class = "Label", name = "player_name", font = "title", scale = 2, anchor = "top", x = 1024, y = 400 },
	-- The three decorations of the hidden click sequence: lamp, clock, plant, in that order.
	{ class = "Sprite", name = "lamp", image = "lamp:selection_scene", x = 180, y = 0 },
	{ class = "Sprite", name = "clock", image = "clock:selection_scene", x = 1700, y = 380 },
	{ class = "Sprite", name = "plant", image = "plant:selection_scene", x = 120, y = 740 },
	{ class = "Sprite", name = "guibar", image = "guibar:selection_scene", x = 0, y = 1336, children = {
		menuButton("play_button", "play_button:selection_scene", 1024, -60, "Play"),
		menuButton("button_changeplayer", "small_button:selection_scene", 560, 100, "Players"),
		menuButton("button_settings", "small_button:selection_scene", 1488, 100, "Settings"),
	} },
} }
