-- The family tree (from the scrapbooks' third book and the in-game menu) and the bonus menu (from
-- the main menu's extras button). The album's medallions are "button0" to "button11": each opens
-- the page of that person with the portrait "n:characterintro" and the texts "STAMBOOM_HEADER_n"
-- and "STAMBOOM_TEXT_n"; the portraits of persons 9 and 11 replay the story's first level. The
-- bonus menu's tabs show the node their "layoutId" names; the concept tab shows the strip, which
-- holds "nrConceptImages" pictures. The end-to-end test clicks where these descriptions put
-- things; keep the two in step.

dialogs = dialogs or {}
texts = texts or {}

local people = {
	{ "Grandma Rosa", "She opened the first diner on the corner with one stove and a lot of soup." },
	{ "Grandpa Theo", "He fixed every chair in the diner twice and still whistles while he sands them." },
	{ "Aunt Lena", "She bakes the pies on Sunday and will not share the recipe." },
	{ "Uncle Bram", "He drives the delivery van and knows every pothole in town." },
	{ "Mother Iris", "She ran the kitchen for twenty years and taught our heroine everything." },
	{ "Father Jules", "He keeps the books and the jokes, both a little too long." },
	{ "Our heroine", "She runs the diner now, one busy shift at a time." },
	{ "Little Mo", "The youngest: roams the floor and charms every guest." },
	{ "Cousin Pia", "She sings while she clears the tables." },
	{ "Cousin Nils", "He went off to the jungle and came back with stories. Click his picture to hear the first one again." },
	{ "Aunt Vera", "She sends postcards from every harbour." },
	{ "Uncle Otto", "He was there the day it all began. Click his picture to play the story from the start." },
}
for n, person in ipairs(people) do
	texts["STAMBOOM_HEADER_" .. (n - 1)] = person[1]
	texts["STAMBOOM_TEXT_" .. (n - 1)] = person[2]
end

local function captionedButton(name, image, x, y, caption)
	return { class = "Button", name = name, image = image, anchor = "center", x = x, y = y,
		clickSound = "SOUND_BUTTON", soundSection = "default",
		label = caption and { class = "Label", font = "title", text = caption, scale = 2 } or nil }
end

-- The album: four medallions a row, three rows, and OK under them.
local albumParts = {
	{ class = "Label", name = "title", font = "title", scale = 3, anchor = "center", x = 850, y = 90,
		text = "Family tree" },
	captionedButton("button_ok", "small_button:selection_scene", 850, 1040, "OK"),
}
-- Each medallion shows its person's portrait, and the name stands under it; the rows spread over
-- the card so that the longest names keep apart.
for n = 0, 11 do
	local x, y = 275 + (n % 4) * 383, 290 + math.floor(n / 4) * 260
	local medallion = captionedButton("button" .. n, "stamboom_person:bonus", x, y)
	medallion.children = { { class = "Sprite", image = n .. ":characterintro", anchor = "center", x = 0, y = 0,
		scale = 0.34 } }
	table.insert(albumParts, medallion)
	table.insert(albumParts, { class = "Label", name = "name" .. n, font = "title", text = texts["STAMBOOM_HEADER_" .. n],
		scale = 1.1, anchor = "center", x = x, y = y + 125 })
end
dialogs.stamboom = { class = "DialogStamboom", image = "stamboom_card:bonus", autoCenter = true,
	components = albumParts }

-- A person's page: the portrait on the left (a button on the replay pages only), the name and the
-- story on the right.
dialogs.stamboomItem = { class = "DialogStamboomItem", image = "stamboom_page:bonus", autoCenter = true,
	components = {
		{ class = "Button", name = "stamboom_frame", x = 80, y = 140, enabled = false },
		{ class = "Label", name = "stamboom_header", font = "title", scale = 2.5, anchor = "center", x = 900,
			y = 200, text = "" },
		{ class = "Label", name = "stamboom_text", font = "title", scale = 1.8, anchor = "top", x = 900, y = 290,
			maxWidth = 320, wrapStyle = "word", align = "center", text = "" },
		captionedButton("close", "small_button:selection_scene", 650, 900, "Close"),
	} }

-- The bonus menu: three tabs over the card. The bonus day's button shows only to players past the
-- whole story; the wallpapers go to the desktop; the concept art lies on a strip inside "INFO".
-- A tab's caption lies on its switch.
local function tab(name, layout, x, captionName, caption, checked)
	return { class = "Switch", name = name, image = "extrava_tab:bonus", group = 7, checked = checked,
		anchor = "center", x = x, y = 200, layoutId = layout, clickSound = "SOUND_BUTTON", soundSection = "default",
		children = { { class = "Label", name = captionName, font = "title", scale = 1.6, anchor = "center", x = 0, y = 0,
			text = caption } } }
end
local wallpaperParts = {}
for n = 1, 3 do
	local x = 350 + (n - 1) * 550
	table.insert(wallpaperParts, { class = "Sprite", image = "wallpaper_" .. n .. ":bonus", anchor = "center", x = x,
		y = 520 })
	table.insert(wallpaperParts, captionedButton("BUTTON_WALL" .. n .. "_INSTALL", "small_button:selection_scene", x,
		800, "Install"))
end
dialogs.extrava_menu = { class = "DialogExtrava", image = "extrava_card:bonus", autoCenter = true,
	nrConceptImages = 3, components = {
		{ class = "Label", font = "title", scale = 3, anchor = "center", x = 900, y = 80, text = "Extras" },
		tab("BUTTON_BONUS_EPISODE", "bonus", 350, "LABEL_BONUS_EPISODE", "Bonus day", true),
		tab("BUTTON_WALLPAPER", "wallpapers", 900, "LABEL_WALLPAPER", "Wallpapers"),
		tab("BUTTON_CONCEPT", "concept", 1450, "LABEL_CONCEPT", "Concept art"),
		{ class = "Sprite", name = "bonus", visible = false, children = {
			{ class = "Label", font = "title", scale = 2, anchor = "top", x = 900, y = 420, maxWidth = 600,
				wrapStyle = "word", align = "center",
				text = "A bonus day waits at the diner for everyone who has finished the whole story." },
			(function()
				local play = captionedButton("BUTTON_PLAY_BONUS", "button_play:default", 900, 800)
				play.visible = false
				return play
			end)(),
		} },
		{ class = "Sprite", name = "wallpapers", visible = false, children = wallpaperParts },
		{ class = "Sprite", name = "concept", visible = false, children = {
			{ class = "Label", font = "title", scale = 1.5, anchor = "center", x = 900, y = 1060,
				text = "Drag or use the arrows to see more" },
		} },
		{ class = "Sprite", name = "INFO" },
		-- The pictures show only inside the strip's panel (a concept backing is 1000 x 640): the
		-- neighbours beside it stay hidden on a screen wider than the card, and so does a picture
		-- while it glides in or out.
		{ class = "SwipeSprite", name = "concept_swipe", x = 400, y = 330, sceneWidth = 1000, itemSpacing = 1700,
			buttonsX = -80, buttonsY = 270, leftImage = "help_arrow_left:help", rightImage = "help_arrow_right:help",
			dotsImage = "help_dots:help", dotsY = 680, dotsSpacing = 40, divider = "concept_divider:bonus",
			layout = function(self)
				local pages = self.itemParent
				if pages then
					pages.clipRect = { x = self.x, y = self.y, width = self.sceneWidth, height = 640 }
				end
			end },
		captionedButton("button_back", "small_button:selection_scene", 900, 1150, "Back"),
	} }

-- The scrapbooks' first book: more games of ours, one a page (c6 to c10), each with its picture,
-- logo, a few words and a play button that opens the game's page at the address below.
upsellURL = "https://www.example.com/moregames"
texts.UPSELL_TITLE = "More games"
texts.UPSELL_c6 = "Seaside Bakery: bread, buns and gulls from dawn to noon. Keep the ovens busy and the line short."
texts.UPSELL_c7 = "Night Train Diner: serve the passengers before their stop comes up."
texts.UPSELL_c8 = "Garden Café: grow the salad you serve, and keep the snails away from it."
texts.UPSELL_c9 = "Mountain Lodge: hot soup for cold skiers, and a fire that must not go out."
texts.UPSELL_c10 = "Harbour Fish Bar: the catch comes in at six; the crowd at seven."
dialogs.upsell = { class = "DialogUpsell", autoCenter = true, components = {
	{ class = "Sprite", name = "book", image = "background_1:upsell", x = 75, y = 100 },
	{ class = "Button", name = "prev", image = "help_arrow_left:help", anchor = "center", x = 160, y = 1440,
		clickSound = "SOUND_BUTTON", soundSection = "default" },
	{ class = "Button", name = "next", image = "help_arrow_right:help", anchor = "center", x = 1888, y = 1440,
		clickSound = "SOUND_BUTTON", soundSection = "default" },
	captionedButton("back", "small_button:selection_scene", 1024, 1440, "Back"),
	-- Over the left page, above the game's picture; hidden on the cover.
	{ class = "Label", name = "title", font = "title", textId = "UPSELL_TITLE", scale = 1.6, anchor = "center",
		x = 565, y = 172 },
} }
