-- The store's dialogs: the cards that open and close the store at the start and end of a shift
-- (a backdrop and a title that zoom in and shrink away; neither takes the restaurant's clicks).
-- Layouts are in the 2048 x 1536 units of the window.

dialogs = dialogs or {}
texts = texts or {}

texts.TEXT_STORE_OPENS = "The diner is open!"
texts.TEXT_STORE_CLOSES = "Last orders!"

local function card(class, titleName, titleKey, colour)
	return { class = class, components = {
		{ class = "Sprite", name = "back", image = colour .. ":scoredialog", anchor = "center", x = 1024, y = 560 },
		{ class = "Label", name = titleName, font = "title", anchor = "center", x = 1024, y = 560, textScale = 3.5,
			text = texts[titleKey] },
	} }
end
dialogs.shift_start = card("DialogShiftStart", "level_starts", "TEXT_STORE_OPENS", "day_done")
dialogs.shift_close = card("DialogShiftClose", "level_closed", "TEXT_STORE_CLOSES", "day_try_again")
