-- The store's dialogs: the cards that open and close the store at the start and end of a shift
-- (a backdrop and a title that zoom in and shrink away; neither takes the restaurant's clicks). The
-- title fits on its backdrop (700 x 120), and zooming in from twice its size it stays on the screen.
-- Layouts are in the 2048 x 1536 units of the window.

dialogs = dialogs or {}
texts = texts or {}

texts.TEXT_STORE_OPENS = "The diner is open!"
texts.TEXT_STORE_CLOSES = "Last orders!"

local function card(class, titleName, titleKey, colour)
	return { class = class, components = {
		{ class = "Sprite", name = "back", image = colour .. ":scoredialog", anchor = "center", x = 1024, y = 560 },
		{ class = "Label", name = titleName, font = "title", anchor = "center", x = 1024, y = 560, textScale = 1.8,
			text = texts[titleKey] },
	} }
end
dialogs.shift_start = card("DialogShiftStart", "level_starts", "TEXT_STORE_OPENS", "banner_open")
dialogs.shift_close = card("DialogShiftClose", "level_closed", "TEXT_STORE_CLOSES", "banner_close")

-- The settings, on the score card: full screen and hints (a click on a caption works its switch),
-- the music and effects sliders whose green fill follows the knob (their captions in the room the
-- card leaves before the track), the three difficulties, the credits, OK, cancel and close. The
-- fills are drawn inside their sliders, from the track's corner.
local function caption(name, x, y, text, scale)
	return { class = "Label", name = name, font = "title", anchor = "center", x = x, y = y, textScale = scale or 1.6,
		text = text }
end
local function toggle(name, x, y, group)
	return { class = "Switch", name = name, image = "difficulty:players", group = group, anchor = "center", x = x, y = y,
		clickSound = "SOUND_CHECKBOX_ON", soundSection = "default" }
end
-- The knob (40 x 40) travels the track (800 x 48) from end to end, its middle on the track's.
local function volume(name, y)
	return { class = "Slider", name = name, image = "bar_track:scoredialog", x = 260, y = y,
		button = "scroll_knob:calendar", minX = 20, minY = 24, maxX = 780, maxY = 24 }
end
local function fill(name)
	return { class = "Sprite", name = name, image = "bar:scoredialog", x = 0, y = 0 }
end
local function pressButton(name, x, y, text, scale)
	return { class = "Button", name = name, image = "small_button:selection_scene", anchor = "center", x = x, y = y,
		scale = scale, clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = text, scale = 2 } }
end
-- The round button with a cross that closes a card, by its middle.
local function closeButton(name, x, y)
	return { class = "Button", name = name, image = "button_close:default", anchor = "center", x = x, y = y,
		clickSound = "SOUND_BUTTON", soundSection = "default" }
end
dialogs.settings = { class = "DialogSettings", image = "card:scoredialog", autoCenter = true, components = {
	caption(nil, 550, 88, "Settings", 2.2),
	toggle("SWITCH_FULLSCREEN", 140, 190), caption("LABEL_FULLSCREEN", 360, 190, "Full screen"),
	toggle("SWITCH_SHOWHINTS", 640, 190), caption("LABEL_SHOWHINTS", 830, 190, "Hints"),
	caption(nil, 145, 330, "Music", 1.4), volume("SLIDER_MUSICVOL", 306), fill("YELLOW_BACK_1"),
	caption(nil, 145, 450, "Effects", 1.4), volume("SLIDER_FXVOL", 426), fill("YELLOW_BACK_2"),
	toggle("D0", 250, 565, 1), caption("LABEL_D0", 250, 640, "Relaxed"),
	toggle("D1", 550, 565, 1), caption("LABEL_D1", 550, 640, "Normal"),
	toggle("D2", 850, 565, 1), caption("LABEL_D2", 850, 640, "Busy"),
	-- OK, the credits and cancel in one row along the bottom; the round close in the top right corner.
	pressButton("button_ok", 200, 790, "OK", 0.8),
	pressButton("button_credits", 550, 790, "Credits", 0.8),
	pressButton("button_cancel", 900, 790, "Cancel", 0.8),
	closeButton("close", 1010, 90),
} }

-- The shop's card of one upgrade group, over the room's shop backdrop (the card's own size, so that
-- it stands in the middle of the window): the item's title, picture, description and price, buy
-- (only with the money for it) and close.
dialogs.shop_item = { class = "DialogShopItem", image = "card:scoredialog", autoCenter = true, components = {
	{ class = "Sprite", name = "SPRITE_BG", x = 0, y = 0 },
	caption("TEXT_HEADER", 520, 90, "", 2.4),
	{ class = "Sprite", name = "SPRITE_ITEM", anchor = "center", x = 550, y = 300 },
	{ class = "Label", name = "TEXT_DESC", font = "title", anchor = "top", x = 550, y = 420, textScale = 1.4,
		maxWidth = 900, wrapStyle = "word", align = "center" },
	{ class = "Label", font = "title", anchor = "right", x = 530, y = 640, textScale = 1.6, text = "Price" },
	{ class = "Label", name = "TEXT_BUY", font = "title", anchor = "left", x = 560, y = 640, textScale = 2,
		text = "0" },
	pressButton("BUTTON_BUY", 550, 780, "Buy"),
	pressButton("BUTTON_CLOSE", 1000, 70, "X", 0.5),
} }

-- What the diner's shop sells: the stove's steel upgrade, which the first star of a day pays for
-- (shoppingMoney1Star), and a corner decoration whose look follows the corner's choice (the
-- gardener's plant or the dancer's jukebox).
upgradeGroups = upgradeGroups or {}
upgradeGroups.cornerdeco = "corner"
shopDesc = shopDesc or {}
shopDesc.diner = shopDesc.diner or {}
table.insert(shopDesc.diner, { upgradeGroup = "stove", selection = "1", price = 100 })
table.insert(shopDesc.diner, { upgradeGroup = "cornerdeco", selection = "1", price = 150 })
table.insert(shopDesc.diner, { upgradeGroup = "cornerdeco_a", selection = "1" })
table.insert(shopDesc.diner, { upgradeGroup = "cornerdeco_b", selection = "1" })
texts.SHOP_stove_1_TITLE = "Steel stove"
texts.SHOP_stove_1_DESCRIPTION = "A shining steel stove for the diner's kitchen."
texts.SHOP_cornerdeco_1_TITLE = "Corner lights"
texts.SHOP_cornerdeco_1_DESCRIPTION = "Lights for the corner."
texts.SHOP_cornerdeco_a_1_TITLE = "Flower pots"
texts.SHOP_cornerdeco_a_1_DESCRIPTION = "More flowers beside the gardener's plant."
texts.SHOP_cornerdeco_b_1_TITLE = "Dance floor"
texts.SHOP_cornerdeco_b_1_DESCRIPTION = "A little dance floor before the jukebox."
