-- Dialogs, one for each painter blueprint of painters.lua. The wooden one (top right) can be
-- dragged; it holds a radio group whose option texts are extra sprites of their switches, a check
-- box, and a button that opens the gold one, which darkens the screen behind it until closed.
-- Both are plain nodes of the game tree, so the script turns their children's input on itself.

local function caption(parent, text, x, y)
	return parent:newChild{ class = "Label", font = "sans", text = text, x = x, y = y }
end

local panel = gameTree:newChild{ class = "Dialog", name = "demoPanel", painter = "panelPainter", x = 704, y = 24,
	minWidth = 288, minHeight = 224, modal = false }
panel.movable = true
panel.childrenInputActive = true
local parts = panel:getComponents()
caption(parts, "Table size", 24, 20)

-- The switches use the push button's picture: its first two frames unchecked, the last two checked.
demoTableSize = 2
for i, size in ipairs({ 2, 4, 6 }) do
	local y = 48 + (i - 1) * 40
	local text = caption(parts, size .. " seats", 72, y + 4)
	local option = parts:newChild{ class = "Switch", name = "seats" .. size, image = "button:default", x = 24, y = y,
		group = 1, checked = size == 2 }
	option.extraSprite = text
	function option:checkedChanged()
		if self.checked then
			demoTableSize = size
		end
	end
end

demoMusic = false
local music = parts:newChild{ class = "Switch", name = "music", image = "button:default", x = 24, y = 172 }
music.extraSprite = caption(parts, "Music", 72, 176)
function music:checkedChanged()
	demoMusic = self.checked
end

-- The gold dialog: centred, with a half-dark cover over everything behind it; hidden until opened.
local cover = gameTree:newChild{ class = "Dialog", name = "demoCover", painter = "corPainter", minWidth = 320,
	minHeight = 160, autoCenter = true, coverColor = { a = 0.5, r = 0, g = 0, b = 0 }, visible = false,
	components = {
		{ class = "Label", font = "sans", text = "Closed for the night?", x = 32, y = 40 },
		{ class = "Button", name = "close", image = "button:default", x = 128, y = 88 },
	} }
-- The close button has no onClick of its own: clicking it sends its name to the dialog.
function cover:handleCommand(command)
	if command == "close" then
		self.visible = false
		self.childrenInputActive = false
	end
end

local open = parts:newChild{ class = "Button", name = "openCover", image = "button:default", x = 200, y = 172 }
function open:onClick()
	cover.visible = true
	cover.childrenInputActive = true
end
