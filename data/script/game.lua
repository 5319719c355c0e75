-- The story as far as the demo has it: six episodes in the diner whose shifts play the demo level,
-- and the scene it is played in. The splash goes straight to "game" for a player at the
-- first shift; the level's GUI bar comes from the scene's table. The calendar's day cards
-- ("startlevel" for the next day to play, "restartlevel" for a day played before) start the day,
-- and the score screen ("levelDone") ends it. The end-to-end test clicks where these descriptions
-- put things; keep the two in step.

-- Level pixels to a metre of the heroine's walk, for the lifetime statistics.
pixelsPerMeter = 64

-- The rising amounts: their font, the particles of their coins, and how long a faded floater
-- (and a whole sequence from its start) stays before it is removed.
FloaterSequence_font = "title"
FloaterSequence_effectLibrary = "effects"
FloaterSequence_removeDelay = 3000
-- Amounts that rise together from one place (a guest's money and tip) stack: each older one keeps
-- above the top of the newer one's text, by the sequence's spacing.
FloaterSequence_pushScaleFactor = 1

-- How long a product flies: from a button onto the heroine's tray, and from her tray to the guests.
globalThrowDuration = 400

-- The story's sixty days, ten in each of the six restaurants, all in the diner: every day plays
-- the demo level in a variant of its own ("demo", read by script/levels/demo_1.lua). The guests
-- come in at the door as tables are free for them ("tables": the first day has its table for two,
-- the second a second one, every later day a third; with more than one, the guests are more
-- patient, "patience"), so a day brings as many as its time after the last trigger lets in: more
-- walk-ins and more time as the story goes on, from the third restaurant in pairs for the tables
-- for two. From the third day the heroine
-- walks faster to keep up with them, and happy guests give hearts (three in a day open the
-- restaurant's love moments). The fifth and the sixth restaurant's last days are short: their
-- ends are the story's, with the finale's credits (the fifth's then plays the end scene).
-- The menu grows too ("products", what the seated guests order from): soup and a sandwich in the
-- first two restaurants, tea from the kettle on top from the third, cake from the fifth (with a tray
-- of four: the heroine can carry one of each).
local menus = {
	{ "soup", "bread#cheese" },
	{ "soup", "bread#cheese", "tea" },
	{ "soup", "bread#cheese", "tea", "cake" },
}
local menuOf = { 1, 1, 2, 2, 3, 3 }
shifts = {}
for episode = 1, 6 do
	local days = { room = "diner" }
	for shift = 1, 10 do
		local walkIns = ({ 3, 3, 3, 4, 4, 5 })[episode] + (shift >= 6 and 1 or 0)
		days[shift] = { levels = { { "script/levels/demo_1.lua" } },
			demo = { walkIns = walkIns, closeDelay = 9500 * walkIns + 1500, groupSize = episode >= 3 and 2 or 1,
				tables = 3, patience = true, heroWalkSpeed = 400, hearts = true,
				products = menus[menuOf[episode]],
				traySize = #menus[menuOf[episode]] > 3 and 4 or 3 } }
	end
	shifts[episode] = days
end
shifts[5][10].levels = { { "script/levels/lastshift_1.lua" } }
shifts[6][10].levels = { { "script/levels/lastshift_1.lua" } }
-- The first restaurant's first three days: three, four and five guests who may come in, each day
-- with the time its guests need one after the other, at one, two and three tables; the first two
-- at the level's own pace. On the first day the booked pair takes the one table between them, and
-- the day has the time for it too; its guests are twice as patient as the later days' are, long
-- enough for a newcomer who reads each tip and takes her time over each click to serve them all.
shifts[1][1].demo = { walkIns = 3, closeDelay = 9500 * 4 + 1500, tables = 1, patience = 2, products = menus[1] }
shifts[1][2].demo = { walkIns = 4, closeDelay = 9500 * 4 + 1500, tables = 2, patience = true,
	products = menus[1] }
shifts[1][3].demo = { walkIns = 5, closeDelay = 9500 * 5 + 1500, tables = 3, patience = true,
	heroWalkSpeed = 400, hearts = true, products = menus[1] }

-- A button with its four state frames and a caption.
local function captionedButton(name, x, y, caption)
	return { class = "Button", name = name, image = "small_button:selection_scene", anchor = "center", x = x, y = y,
		clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = caption, scale = 2 } }
end

-- A HUD label: centred on its place unless the layout anchors it.
local function hudText(name, caption, scale)
	return { class = "Label", name = name, font = "title", scale = scale or 1.5, text = caption }
end

local menuButton = captionedButton("menu", 0, 0, "Menu")
menuButton.scale = 0.35
local calendarButton = captionedButton("calendar", 1944, 36, "Calendar")
calendarButton.scale = 0.5

-- The level's HUD: the GUI bar holds the day, the score with its bar and star marks, the clock, the
-- heart and the heroine's tray; the level lays them out along the bottom or, on wide windows, up the
-- left side (the pictures of that form are named "side_").
scenes = scenes or {}
scenes.game = { class = "SceneGame",
	guiHud = { class = "Sprite", name = "HUD",
		children = {
			-- The level event's progress ("eventBar" to the level's script): description and values
			-- above a trough that fills in green, split into spaces; hidden until the script shows it.
			-- It hangs in the HUD, whose units are the window's over the level's scale, at the top left
			-- of the room, over the wall above the kitchen counter, whether the bar lies along the
			-- bottom or up the side (where it starts right of the side bar's clock). The top middle is
			-- the back table's: its guests' order balloon, their hearts and the tutorial's arrow over
			-- them reach up under the top of the screen, the more so where a wide screen shifts the
			-- room up; and the sign on the wall stands there.
			{ class = "EventBar", name = "EVENTBAR", x = 160, y = 24,
				eventBarEmptyId = "event_bar_empty:eventbar", eventBarClosedId = "event_bar_closed:eventbar",
				eventBarBorderLeftId = "event_border_left:eventbar", eventBarBorderRightId = "event_border_right:eventbar",
				eventSpaceId = "event_space:eventbar", eventBarStretchId = "event_bar_stretch:eventbar",
				markersPos = { x = 0, y = 56 },
				labelX1 = 48, labelY1 = 30, labelX2 = 200, labelY2 = 8, valuesX1 = 64, valuesX2 = 200,
				children = {
					{ class = "Sprite", name = "EVENT_ICON", image = "event_icon:eventbar", x = 0, y = 4 },
					{ class = "Label", name = "EVENT_TEXT", font = "title", scale = 1.0, text = "",
						colorCompleted0 = -16711936, colorCompleted1 = -16711936, scaleCompleted = 1.0 },
					{ class = "Label", name = "EVENT_VALUE", font = "title", scale = 1.0, text = "" },
					{ class = "Sprite", name = "EVENT_BAR_EMPTY", image = "event_bar_empty:eventbar", x = 0, y = 56 },
					{ class = "Sprite", name = "EVENT_BAR", image = "event_bar_fill:eventbar", x = 0, y = 56 },
					{ class = "Sprite", name = "checkmark", image = "checkmark:eventbar", anchor = "center",
						x = 430, y = 70, visible = false },
				} },
		} },
	guiBar = { class = "Sprite", name = "GUI_BAR", image = "gui_bar:gamescene",
		children = {
			-- Its name is the scene's command: the in-game menu. Small, beside the tray.
			menuButton,
			hudText("EPISODE_TEXT", "Day", 1.2), hudText("EPISODE_VALUE", ""),
			-- "Score" fits the room the bar leaves before its number.
			hudText("SCORE_TEXT", "Score", 1), hudText("SCORE_VALUE", "0"),
			{ class = "Sprite", name = "SCORE_BAR" },
			{ class = "Sprite", name = "SCORE_BAR_SILVER" },
			{ class = "Sprite", name = "1star_indicator" }, hudText("1star_score", "", 1),
			{ class = "Sprite", name = "2star_indicator" }, hudText("2star_score", "", 1),
			{ class = "Sprite", name = "3star_indicator" }, hudText("3star_score", "", 1),
			-- The clock's hand turns once over the shift about the face's middle.
			{ class = "Sprite", name = "CLOCK_FRAME", image = "clock_frame:gamescene", anchor = "center" },
			{ class = "Sprite", name = "CLOCK_POINTER", image = "clock_pointer:gamescene", anchor = "bottom" },
			{ class = "Sprite", name = "heart", image = "heart:gamescene", anchor = "center" },
			-- The heroine's tray: the level finds it by name and makes it its default tray.
			{ class = "Tray", name = "TRAY" },
		} },
	-- Its name is the scene's command: back to the calendar, once the player says so. Small, in the
	-- window's top right corner, above the wall's top, where the room shows nothing to click or buy.
	components = { calendarButton },
}

-- Between shifts the level shows one of two bars instead of the HUD: the shop's, while the player
-- may buy upgrades ("shop_continue" goes on to the choices), and the choices', with the customer
-- forecast the level builds into "choice_gui" ("choice_continue" starts the shift). The level sets
-- the room's pictures and the day, and lays both out along the bottom or up the side.
texts = texts or {}
texts.TEXT_SHOP_NOTHING = "Nothing new to buy today. The green arrow opens the diner."
scenes.game.shopBar = { class = "Sprite", name = "SHOP_BAR",
	children = {
		-- The screen's top left corner in level space: what the shop mode shows stands in it.
		{ class = "Sprite", name = "shop_mode" },
		-- The player's money, in the part of the bar the window shows (its top 100 units).
		{ class = "Sprite", name = "shop_gui",
			children = {
				{ class = "Label", name = "shop_money_caption", font = "title", scale = 1.2, text = "Money",
					anchor = "right", x = 1480, y = 50 },
				{ class = "Label", name = "shop_money", font = "title", scale = 1.5, text = "", anchor = "left",
					x = 1500, y = 50 },
			} },
		{ class = "Sprite", name = "shop_text" },
		-- Under the title while the shop has nothing to sell; it points the way on.
		{ class = "Label", name = "shop_nothing", font = "title", scale = 1.5, textId = "TEXT_SHOP_NOTHING",
			maxWidth = 900, wrapStyle = "word", align = "center", visible = false },
		{ class = "Button", name = "shop_continue", image = "button_play:default" },
		hudText("EPISODE_SHOP_TEXT", "Day ", 1.2), hudText("EPISODE_SHOP_VALUE", ""),
	} }
scenes.game.choiceBar = { class = "Sprite", name = "CHOICE_BAR",
	children = {
		{ class = "Sprite", name = "choice_gui" },
		{ class = "Button", name = "choice_continue", image = "button_play:default" },
		hudText("EPISODE_CHOICE_TEXT", "Day ", 1.2), hudText("EPISODE_CHOICE_VALUE", ""),
	} }

-- The forecast button's list of the choices, a choice's card and the character a shift brings: the
-- level opens them by these names. The list's rows go into "scroll", whose bar its script adds;
-- the tutorial's arrow stands under "arrowNode".
dialogs = dialogs or {}
dialogs.choices = { class = "DialogChoices", image = "choices_list:choice", doDarkenBackground = false,
	components = {
		{ class = "Label", name = "TEXT_HEADER", font = "title", scale = 1.5, textId = "TEXT_CHOICES_HEADER",
			x = 40, y = 24 },
		{ class = "ScrollPanel", name = "scroll", x = 20, y = 120, width = 1790, height = 660 },
		captionedButton("BUTTON_CLOSE", 1600, 60, "Close"),
		{ class = "Sprite", name = "arrowNode" },
	} }
local choicesClass = getClass("DialogChoices")
function choicesClass:addScrollBar()
	local scroll = self:getChild("scroll")
	if not scroll then
		return
	end
	local bar = scroll:newChild({ class = "Slider", name = "scrollBar", vertical = true, draw = "color",
		color = { r = 0.55, g = 0.45, b = 0.35 }, width = 24, height = 660 })
	bar.button = "knob:default"
	scroll.verticalScroll = bar
	scroll.width = 1790
end

-- A choice's card: A on the left, B on the right, each option's background the switch to click.
local function choiceOption(letter, x)
	return { class = "Switch", name = "SPRITE_BG_" .. letter, image = "choice_option:choice", x = x, y = 180,
		children = {
			{ class = "Sprite", name = "SPRITE_CHARACTER_" .. letter, image = "gardener:choice", anchor = "bottom",
				x = 700, y = 560 },
			{ class = "Sprite", name = "SPRITE_ITEM_" .. letter, anchor = "center", x = 180, y = 160, children = {
				{ class = "Sprite", name = "SPRITE_COIN_" .. letter, image = "silvercoin2:icons", anchor = "center",
					x = 60, y = 70, visible = false } } },
			{ class = "Label", name = "TEXT_PRODUCT_" .. letter, font = "title", anchor = "center", x = 180, y = 300 },
			{ class = "Label", name = "TEXT_HEADER_" .. letter, font = "title", scale = 1.3, x = 360, y = 60 },
			{ class = "Label", name = "TEXT_DESC_" .. letter, font = "title", x = 360, y = 140, maxWidth = 300,
				wrapStyle = "word" },
			{ class = "Sprite", name = "SPRITE_BABY_" .. letter, image = "babyaffect:choice", x = 360, y = 420 },
			{ class = "Sprite", name = "SPRITE_MIREL_" .. letter, image = "mirel:choice", x = 480, y = 420 },
		} }
end
dialogs.choice_item = { class = "DialogChoiceItem", image = "choice_item_card:choice", autoCenter = true,
	components = {
		{ class = "Label", name = "TEXT_HEADER", font = "title", scale = 1.5, textId = "TEXT_CHOICE_HEADER",
			x = 60, y = 50 },
		captionedButton("close", 1680, 80, "Close"),
		choiceOption("A", 50), choiceOption("B", 970),
	} }
dialogs.character_intro = { class = "DialogCharacterIntro", image = "character_intro_card:choice",
	autoCenter = true, components = {
		{ class = "Label", name = "TEXT_HEADER", font = "title", scale = 1.5, textId = "TEXT_INTRO_HEADER",
			x = 60, y = 40 },
		{ class = "Label", name = "explain_header", font = "title", scale = 1.3, x = 420, y = 160 },
		{ class = "Label", name = "explain_message", font = "title", x = 420, y = 260, maxWidth = 600,
			wrapStyle = "word" },
		{ class = "Sprite", name = "explain_character", image = "gardener:choice", x = 100, y = 160 },
		{ class = "Sprite", name = "mirel_icon", image = "babyaffect:choice", x = 420, y = 480 },
		{ class = "Sprite", name = "mirel", image = "mirel:choice", x = 540, y = 480 },
		captionedButton("BUTTON_CLOSE", 860, 80, "Close"),
		{ class = "Button", name = "button_play", image = "button_play:default", x = 460, y = 600 },
	} }

-- The story's controls, unseen until a story shows them: the level sets their height (a little
-- above the screen's bottom edge, which they stand on), the blueprints the rest. The design's right
-- edge is the screen's in every layout.
blueprints = blueprints or {}
blueprints.click_to_continue = { class = "Label", name = "click_to_continue", font = "title", scale = 2,
	anchor = "bottom", x = 1024, text = "Click to continue", alpha = 0 }
blueprints.skip_story = captionedButton("skip_story", 1998, 0, "Skip")
blueprints.skip_story.anchor = "bottomRight"
blueprints.skip_story.alpha = 0

-- A fresh game scene for a replayed shift.
scenes.ingameTransition = { class = "FadeBlackTransition", time = 300 }

-- Where a shared love-moment photo is posted (with the action and the photo's id added).
loveMomentURL = "https://www.example.com/share"

-- Game dialogs fade in and out over this many milliseconds.
dialogFadeTime = 250

-- The three score goals of each day ("target", "expert", "mega"), by name or in that order; days
-- without an entry play for 1, 2 and 3 points.
storyStarScores = {
	{
		-- The first day: the bell's tip and what its first guest pays reach the first goal; the
		-- later days' goals grow with their guests.
		{ target = 150, expert = 300, mega = 400 },
		{ 200, 350, 500 },
		{ target = 250, expert = 400, mega = 550 },
	},
}
-- The later days' goals follow their guests: each guest served whole brings about 60 on top of
-- the bell's 100 for a soup and a sandwich, 75 once the order has a third product; the first goal
-- leaves room for one guest lost, the second takes them all. The story's two last days serve only
-- their first guest.
local function goals(demo, guests)
	local perGuest = 60 + 15 * (math.min(#demo.products, 3) - 2)
	return { 40 + perGuest * guests, 100 + perGuest * guests, 160 + perGuest * guests }
end
for episode = 1, 6 do
	storyStarScores[episode] = storyStarScores[episode] or {}
	for shift = 1, 10 do
		if not storyStarScores[episode][shift] then
			local demo = shifts[episode][shift].demo
			storyStarScores[episode][shift] = goals(demo, shift == 10 and episode >= 5 and 1 or demo.walkIns)
		end
	end
end
-- The money each star brings the first time it is reached in a day.
shoppingMoney1Star = 100
shoppingMoney2Star = 150
shoppingMoney3Star = 250

local function text(name, x, y, scale, caption)
	return { class = "Label", name = name, font = "title", anchor = "center", x = x, y = y, scale = scale or 2,
		text = caption }
end

-- A star mark: unlit (frame 0) or lit as the first, second or third star.
local function mark(name, x, y, frame)
	return { class = "Sprite", name = name, image = "star_marks:scoredialog", anchor = "center", x = x, y = y,
		currentFrame = frame }
end

-- A card in the middle of the screen over the darkened scene behind it.
local function card(class, components)
	return { class = class, image = "card:scoredialog", autoCenter = true, components = components }
end

-- The next day to play: its pin, the header (beside the pin, small enough for a day played again
-- to fit the card), its three goals and the buttons that play it or put the card away.
dialogs = dialogs or {}
dialogs.startlevel = card("DialogLevelStart", {
	{ class = "Sprite", name = "day", anchor = "center", x = 160, y = 170 },
	text("header", 650, 110, 1.5),
	mark("goal1", 300, 340, 1), text(nil, 480, 340, 2, "Target"), text("star1", 760, 340, 2.5),
	mark("goal2", 300, 460, 2), text(nil, 480, 460, 2, "Expert"), text("star2", 760, 460, 2.5),
	mark("goal3", 300, 580, 3), text(nil, 480, 580, 2, "Mega"), text("star3", 760, 580, 2.5),
	captionedButton("play", 330, 780, "Play"),
	captionedButton("close", 770, 780, "Back"),
})

-- A day played before: its pin and header, the money, the day's best play (score, guests served
-- and lost, the stars and the mouse) and the bar up to the best score, the goals at the marks.
dialogs.restartlevel = card("DialogLevelRestart", {
	{ class = "Sprite", name = "day", anchor = "center", x = 160, y = 170 },
	text("header", 650, 110, 1.5),
	text("bank", 900, 200, 2.5),
	text(nil, 420, 260, 2, "Best"), text("score", 620, 260, 2.5),
	text(nil, 380, 340, 1.5, "Served"), text("served", 520, 340, 2),
	text(nil, 680, 340, 1.5, "Lost"), text("lost", 800, 340, 2),
	{ class = "Sprite", name = "mouse", image = "mouse:scoredialog", anchor = "center", x = 960, y = 340 },
	-- The bar starts where its group does: the marks stand at their goals along it.
	{ class = "Sprite", name = "bar_area", x = 150, y = 456, children = {
		{ class = "Sprite", name = "bar_track", image = "bar_track:scoredialog" },
		{ class = "Sprite", name = "bar", image = "bar:scoredialog" },
		mark("1star", 400, 24, 1), mark("2star", 600, 24, 2), mark("3star", 750, 24, 3),
		text("1star_value", 400, 104, 1.5), text("2star_value", 600, 104, 1.5), text("3star_value", 750, 104, 1.5),
	} },
	captionedButton("play", 330, 780, "Play"),
	captionedButton("close", 770, 780, "Back"),
})

-- The end of a shift: the heroine, the score counting up along the bar past the star marks, the
-- money with the new stars' bonuses, the guests served and lost, the child's good and bad visits,
-- the mouse, and the button that continues (or replays a lost day, beside the way to the calendar).
dialogs.levelDone = card("DialogLevelDone", {
	{ class = "Sprite", name = "header", image = "day_done:scoredialog", anchor = "center", x = 550, y = 90 },
	-- The heroine stands left of the bar, which starts right of her picture and is drawn a little
	-- smaller to keep inside the card.
	{ class = "Sprite", name = "liora", image = "liora1:scoredialog", anchor = "center", pivot = "center", x = 170,
		y = 400 },
	text(nil, 560, 210, 2, "Score"), text("score", 800, 210, 3),
	text(nil, 560, 320, 1.5, "Bank"), text("bank", 800, 320, 2.5),
	{ class = "Sprite", name = "bar_area", x = 340, y = 460, scale = 0.85, children = {
		{ class = "Sprite", name = "bar_track", image = "bar_track:scoredialog" },
		{ class = "Sprite", name = "bar", image = "bar:scoredialog" },
		{ class = "Sprite", name = "bar_silver", image = "bar_silver:scoredialog" },
		mark("1star", 400, 24, 0), mark("2star", 600, 24, 0), mark("3star", 750, 24, 0),
	} },
	text(nil, 400, 585, 1.5, "Served"), text("served", 580, 585, 2),
	text(nil, 730, 585, 1.5, "Lost"), text("lost", 860, 585, 2),
	text(nil, 400, 675, 1.5, "Cheered"), text("positive", 580, 675, 2),
	text(nil, 730, 675, 1.5, "Upset"), text("negative", 860, 675, 2),
	{ class = "Sprite", name = "mouse", image = "mouse:scoredialog", anchor = "center", x = 960, y = 640 },
	{ class = "Button", name = "replay", image = "button_replay:scoredialog", anchor = "center", x = 550, y = 800,
		clickSound = "SOUND_BUTTON", soundSection = "default" },
	-- After a lost day only, beside the replay: back to the calendar instead of playing the day again.
	{ class = "Button", name = "calendar", image = "small_button:selection_scene", anchor = "center", x = 550,
		y = 800, clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = "Calendar", scale = 1.5 } },
})
