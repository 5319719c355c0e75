-- The help pages and the credits. The help tries page numbers 1 to 13 and shows a page for every
-- "HELP_HEADER_" text it finds, so the pages below are 1 to 5: each is made from the blueprint
-- "help_item" with the picture of its number in the section "help". The end-to-end test clicks
-- where these descriptions put things; keep the two in step.

dialogs = dialogs or {}
texts = texts or {}
blueprints = blueprints or {}

texts.HELP_HEADER_1 = "Welcome your guests"
texts.HELP_TEXT_1 = "Guests sit at a free table. Their order shows over them; their hearts fall while they wait."
texts.HELP_HEADER_2 = "Serve the food"
texts.HELP_TEXT_2 = "Click the pot, the bread and the cheese to fill your tray, then the guests' table to serve."
texts.HELP_HEADER_3 = "Takeaway guests"
texts.HELP_TEXT_3 = "A guest at the takeaway desk orders to go: make what its balloon shows, then click the guest."
texts.HELP_HEADER_4 = "Happy guests pay more"
texts.HELP_TEXT_4 = "Quick service keeps the hearts up. To have a dirty table wiped, click the cleaner, then the table."
texts.HELP_HEADER_5 = "Booked tables"
texts.HELP_TEXT_5 = "Guests under a blue bubble have booked: their table is kept for them. Serve them like any table."

-- A page: its picture above, the header and the text below, 1400 units wide so the pages lie side
-- by side on the strip; the text takes up to three lines above the page dots.
blueprints.help_item = { class = "Sprite", width = 1400, height = 700, children = {
	{ class = "Sprite", name = "help_frame", x = 380, y = 0 },
	{ class = "Label", name = "help_header", font = "title", scale = 2.2, anchor = "center", x = 700, y = 440,
		text = "" },
	{ class = "Label", name = "help_text", font = "title", scale = 1.4, anchor = "top", x = 700, y = 490,
		maxWidth = 720, wrapStyle = "word", align = "center", text = "" },
} }

-- The card is 1400 units wide: the strip shows only the page that lies on it, not its neighbours
-- beside the card, wherever the card stands on the screen and at whatever size the scene is drawn.
dialogs.help = { class = "DialogHelp", image = "help_card:help", autoCenter = true, components = {
	{ class = "Label", font = "title", scale = 2.6, anchor = "center", x = 700, y = 80, text = "Help" },
	{ class = "SwipeSprite", name = "swipe", x = 0, y = 130, sceneWidth = 1400, buttonsX = 20, buttonsY = 160,
		leftImage = "help_arrow_left:help", rightImage = "help_arrow_right:help",
		dotsImage = "help_dots:help", dotsY = 700, dotsSpacing = 40,
		layout = function(self)
			local card = self.parent
			if not card then
				return
			end
			local left, right = card:toGlobal(0, 0), card:toGlobal(1400, 0)
			self.visibleLeftX = left.x + 1
			self.visibleRightX = right.x - 1
			self.activeItem = self.activeItem
		end },
	{ class = "Button", name = "button_ok", image = "small_button:selection_scene", anchor = "center", x = 700, y = 900,
		clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = "OK", scale = 2 } },
} }

-- The credits: headers "TEXT_CREDITS" .. i with their names "TEXT_CREDITS" .. i .. "_" .. j; gaps in
-- the numbers are passed over. The roll starts below the screen after a second and a half and takes
-- fifty seconds; a click or Escape closes it (opened from the trophy room, after its first five
-- seconds), except in the finale after the story's last shift, which ends in
-- its end panel and leads on with its continue button. Its like and share buttons follow
-- "doFacebook" (unset: on), as the love moment's share does; their links are addresses of our own.
facebookLikeURL = "https://www.example.com/like"
gameFinishedURL = "https://www.example.com/share"
texts.TEXT_CREDITS0 = "A small restaurant game"
texts.TEXT_CREDITS1 = "Made by"
texts.TEXT_CREDITS1_0 = "The kitchen crew"
texts.TEXT_CREDITS2 = "Code"
texts.TEXT_CREDITS2_0 = "Engine and shell"
texts.TEXT_CREDITS2_1 = "Levels, guests and dialogs"
texts.TEXT_CREDITS4 = "Pictures, sounds and music"
texts.TEXT_CREDITS4_0 = "Drawn and played by the build tools"
texts.TEXT_CREDITS4_2 = "Letters from DejaVu Sans"
texts.TEXT_CREDITS_THANKS_1 = "Thank you for playing!"
texts.TEXT_CREDITS_THANKS_2 = "See you at the diner"

local creditsButton = { class = "Button", anchor = "center", y = 200, clickSound = "SOUND_BUTTON",
	soundSection = "default" }
local function endPart(class, name, image, x, y)
	local part = { class = class, name = name, image = image, anchor = "center", x = x, y = y }
	if class == "Button" then
		for key, value in pairs(creditsButton) do
			part[key] = part[key] or value
		end
	end
	return part
end

-- Drawn on the menus' background wherever it opens, so the roll never runs over a scene's buttons.
dialogs.credits = { class = "DialogCredits", image = "background:selection_scene",
	preNameSpacing = 170, nameSpacing = 95, postNameSpacing = 160, postHeadSpacing = 130, startSpacing = 40,
	labelsX = 1024, allDoneLabelsX = 1024,
	topHeaderSetup = { scale = 3, color = { r = 1, g = 0.85, b = 0.35 } },
	headerSetup = { scale = 2.6, color = { r = 1, g = 0.85, b = 0.35 } },
	nameSetup = { scale = 2 },
	-- The finished game's own colours, seen from the menus.
	allDoneTopHeaderSetup = { scale = 3, color = { r = 0.6, g = 1, b = 0.6 } },
	allDoneHeaderSetup = { scale = 2.6, color = { r = 0.6, g = 1, b = 0.6 } },
	allDoneNameSetup = { scale = 2 },
	startDelay = 1500, endDelay = 1500,
	components = {
		{ class = "ScrollPanel", name = "labels" },
		{ class = "Sprite", name = "logo", image = "credits_logo:credits", anchor = "top", y = 40 },
		{ class = "Label", name = "version", font = "sans", anchor = "bottomRight", x = 2020, y = 1520 },
	},
	-- The finale's end panel, about the middle of the screen.
	kader = endPart("Sprite", "kader", "credits_kader:credits", 1024, 0),
	button_like = endPart("Button", "button_like", "button_like:credits", 724, 200),
	button_share = endPart("Button", "button_share", "button_share:default", 1024, 200),
	button_continue = endPart("Button", "button_continue", "button_continue_first:credits", 1324, 200),
	facebook_post = endPart("Sprite", "facebook_post", "facebook_post:credits", 1024, 290),
}
