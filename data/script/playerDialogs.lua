-- The dialogs around the player and the shift: the yes/no question and its one-button message,
-- the in-game menu, the name of a new profile, the player selection and the tip bubble. Layouts are
-- in the 2048 x 1536 units of the window; the end-to-end test clicks where they put things.

dialogs = dialogs or {}
texts = texts or {}

texts.TEXT_GOTO_CALENDAR = "Leave this day and go back to the calendar?"
texts.TEXT_GOTO_CALENDAR_HEADER = "Calendar"
texts.TEXT_RETRY_LEVEL = "Start this day again from the beginning?"
texts.TEXT_RETRY_LEVEL_HEADER = "Play again"
texts.CTEXT_QUESTION_QUIT = "Close the restaurant and quit the game?"
texts.CTEXT_QUIT_HEADER = "Quit"
texts.TEXT_MAKE_CHOICE = "Keep these choices for the day?"
texts.TEXT_MAKE_CHOICE_HEADER = "Choices"
texts.TEXT_NOT_DONE_CHOICE = "There is still a choice to make."
texts.TEXT_NOT_DONE_CHOICE_HEADER = "Choices"
texts.CTEXT_PLAYER_EXISTS = "There is already a player of that name."
texts.CTEXT_PLAYER_EXISTS_HEADER = "Name taken"
texts.CTEXT_REMOVE_PLAYER = "Remove this player and all of her progress?"
texts.CTEXT_REMOVE_PLAYER_HEADER = "Remove player"
texts.HINT_HEAD = "Tip"
texts.HINT_HEAD2 = "Tip"

local function label(name, x, y, scale, caption, more)
	local made = { class = "Label", name = name, font = "title", anchor = "center", x = x, y = y, scale = scale or 2,
		text = caption }
	for key, value in pairs(more or {}) do
		made[key] = value
	end
	return made
end

-- A button with its four state frames and a caption, placed by its middle (or, with "top", by the
-- middle of its top edge: the caption then sits half the button's height below).
local function button(name, x, y, caption, anchor)
	local made = { class = "Button", name = name, image = "small_button:selection_scene", anchor = anchor or "center",
		x = x, y = y, clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = caption, scale = 2 } }
	if anchor == "top" then
		made.label.y = 52
	end
	return made
end

-- The question's border: the tip bubble's, without an arrow.
local bubbleBorder = { "hint_tl", "hint_t", "hint_tr", "hint_l", "hint_c", "hint_r", "hint_bl", "hint_b", "hint_br" }

-- The question: its header and message over yes and no, laid out for an empty message (the
-- message's height moves the buttons and the bottom edge down). As a message, yes shows the OK
-- picture in the middle and no goes.
dialogs.yes_no = { class = "DialogYesNo", minWidth = 960, minHeight = 300, autoCenter = true,
	painter = { class = "DialogPainter", section = "players", images = bubbleBorder },
	components = {
		label("HEADER", 480, 70, 2.5),
		label("MESSAGE", 480, 130, 2, nil, { anchor = "top", maxWidth = 420, wrapStyle = "word", align = "center" }),
		button("BUTTON_YES", 260, 210, "Yes"),
		button("BUTTON_NO", 700, 210, "No"),
	} }

-- The menu over a paused shift, its buttons clear of the card's border.
dialogs.ingame_menu = { class = "DialogMenu", image = "card:scoredialog", autoCenter = true, components = {
	label(nil, 550, 110, 3, "Paused"),
	button("BUTTON_RESUME", 550, 250, "Resume"),
	button("BUTTON_SETTINGS", 550, 370, "Settings"),
	button("BUTTON_HELP", 550, 490, "Help"),
	button("BUTTON_CALENDAR", 330, 630, "Calendar"),
	button("BUTTON_RETRY", 770, 630, "Retry"),
	button("button_cast", 550, 750, "Family"),
} }

-- A difficulty switch with its caption (a click on the caption clicks the switch); the three are
-- one group.
local function difficulty(level, x, caption)
	return { class = "Switch", name = "D" .. level, image = "difficulty:players", group = 1, anchor = "center", x = x,
		y = 920, clickSound = "SOUND_CHECKBOX_ON", soundSection = "default" },
		label("LABEL_D" .. level, x, 995, 1.3, caption)
end

-- The name of a new profile, over the whole screen: the card, the name field (20 characters of the
-- title font), the difficulty, OK and cancel (gone while there is no profile: OK then stands
-- centred under the field's start), and notes and birds that move while it is open.
local d0, c0 = difficulty(0, 724, "Relaxed")
local d1, c1 = difficulty(1, 1024, "Normal")
local d2, c2 = difficulty(2, 1324, "Busy")
dialogs.new_player = { class = "DialogNameInput", autoCenter = true, components = {
	{ class = "Sprite", name = "card", image = "card:scoredialog", x = 474, y = 318 },
	label(nil, 1024, 440, 3, "Your name"),
	{ class = "Sprite", name = "field", draw = "color", color = { r = 0.2, g = 0.2, b = 0.3 }, x = 700, y = 560,
		width = 740, height = 110 },
	{ class = "LabelInput", name = "input_name", x = 720, y = 585,
		label = { class = "Label", font = "title", scale = 1.5 },
		cursorImage = "caret", section = "default", cursorY = 4, durationOn = 450, durationOff = 350, maxLength = 20 },
	d0, c0, d1, c1, d2, c2,
	button("BUTTON_OK", 820, 1060, "OK", "top"),
	button("BUTTON_CANCEL", 1260, 1060, "Cancel", "top"),
	{ class = "Sprite", name = "NOTE1", image = "note:players", x = 560, y = 380 },
	{ class = "Sprite", name = "NOTE2", image = "note:players", x = 1420, y = 360 },
	{ class = "Sprite", name = "NOTE3", image = "note:players", x = 530, y = 820 },
	{ class = "Sprite", name = "NOTE4", image = "note:players", x = 1460, y = 800 },
	{ class = "Sprite", name = "AUDIO_BIRDS", image = "birds:players", x = 1340, y = 700 },
} }

local function small(made)
	made.scale = 0.8
	return made
end

-- Five rows of profiles, each placed by the middle of its top edge; the border marks the current
-- one under its name.
dialogs.player_select = { class = "DialogPlayerSelect", image = "card:scoredialog", autoCenter = true,
	nameButton = { class = "Button", image = "row:players", anchor = "top", y = 180, clickSound = "SOUND_BUTTON",
		soundSection = "default" },
	nameLabel = label(nil, 0, 50, 2),
	buttonSpacing = 112,
	components = {
		label(nil, 550, 80, 3, "Players"),
		{ class = "Sprite", name = "BORDER", image = "row_border:players", x = -340, y = -20 },
		small(button("BUTTON_ADD", 200, 780, "Add")),
		small(button("BUTTON_REMOVE", 550, 780, "Remove")),
		small(button("BUTTON_OK", 900, 780, "OK")),
	} }

-- The tip bubble: a header, the tip and OK inside a border whose corner towards the thing the tip
-- is about becomes an arrow; the arrow's tip is 4 units in from the bubble's corner. The tip's
-- lines are as wide as the bubble leaves them (its width less 400), shown half as large again.
dialogs.hint = { class = "DialogHint", name = "DIALOG_HINT", minWidth = 900, minHeight = 300,
	painter = { class = "DialogPainter", section = "players", images = bubbleBorder },
	arrowOffset = { x = 4, y = 4 },
	components = {
		label("TIP_HEADER", 450, 50, 2),
		label("TIP_TEXT", 450, 100, 1.5, nil, { anchor = "top", maxWidth = 500, wrapStyle = "word", align = "center" }),
		{ class = "Button", name = "button_ok", image = "button_ok:default", anchor = "center", x = 450, y = 230,
			clickSound = "SOUND_BUTTON", soundSection = "default" },
	} }
