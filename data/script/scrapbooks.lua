-- The scrapbooks: three books on a shelf over the wall. A book's click zooms the shelf into the
-- book (its pivot and scale below) and opens its dialog; the album's badge counts the love moments
-- found and not yet viewed. The end-to-end test clicks where these descriptions put things; keep
-- the two in step.
scenes = scenes or {}

local function bookButton(name, image, x)
	return { class = "Button", name = name, image = image, x = x, y = 300, clickSound = "SOUND_BUTTON",
		soundSection = "default" }
end

scenes.scrapbooks = { class = "SceneScrapBooks", layout = fitToScreen(),
	scrapBookPivot = { x = 430, y = 470 }, scrapBookScale = 1.8,
	loveBookPivot = { x = 800, y = 470 }, loveBookScale = 1.8,
	castPivot = { x = 1170, y = 470 }, castScale = 1.8,
	components = {
		{ class = "Sprite", name = "room", draw = "color", color = { r = 0.3, g = 0.22, b = 0.18 }, x = -512, width = 3072,
			height = 1536 },
		{ class = "Sprite", name = "background", image = "shelf:scrapbooks", x = 224, y = 120, children = {
			bookButton("scrapBook", "book_scrap:scrapbooks", 300),
			bookButton("loveBook", "book_love:scrapbooks", 670),
			bookButton("cast", "book_cast:scrapbooks", 1040),
		} },
		{ class = "Sprite", name = "lovemoments_left", image = "counter:calendar", anchor = "center", x = 1140,
			y = 440, visible = false },
		{ class = "Label", name = "lovemoments_left_text", font = "title", anchor = "center", x = 1140, y = 440,
			visible = false },
		{ class = "Sprite", name = "bar", image = "guibar:selection_scene", x = 0, y = 1336 },
		{ class = "Button", name = "close", image = "small_button:selection_scene", anchor = "center", x = 1024,
			y = 1440, clickSound = "SOUND_BUTTON", soundSection = "default",
			label = { class = "Label", font = "title", text = "Back", scale = 2 } },
	} }
