-- Dialogs of the demo scene, one for each painter blueprint of painters.lua. The wooden one (top
-- right) can be dragged; it holds a radio group whose option texts are extra sprites of their
-- switches, a check box, and a button that opens the gold one, which darkens the screen behind it
-- until it is closed. The scene makes them from the table "dialogs" and opens them, which turns
-- their children's input on.
dialogs = dialogs or {}

dialogs.demoPanel = { class = "Dialog", painter = "panelPainter", x = 704, y = 24, minWidth = 288, minHeight = 224,
	modal = false }

-- Centred, with a half-dark cover over everything behind it.
dialogs.demoCover = { class = "Dialog", painter = "corPainter", minWidth = 320, minHeight = 160, autoCenter = true,
	coverColor = { a = 0.5, r = 0, g = 0, b = 0 },
	components = {
		{ class = "Label", font = "sans", text = "Closed for the night?", x = 32, y = 40 },
		{ class = "Button", name = "close", image = "button:default", x = 128, y = 88 },
	} }

local function caption(parent, text, x, y)
	return parent:newChild{ class = "Label", font = "sans", text = text, x = x, y = y }
end

-- Called by the demo scene when it is built.
function openDemoDialogs(scene)
	local panel = scene:createDialog("demoPanel")
	panel.movable = true
	local parts = panel:getComponents()
	caption(parts, "Table size", 24, 20)

	-- Tooltips name texts of texts.lua.
	-- The switches use the push button's picture: its first two frames unchecked, the last two checked.
	demoTableSize = 2
	for i, size in ipairs({ 2, 4, 6 }) do
		local y = 48 + (i - 1) * 40
		local text = caption(parts, size .. " seats", 72, y + 4)
		local option = parts:newChild{ class = "Switch", name = "seats" .. size, image = "button:default", x = 24,
			y = y, group = 1, checked = size == 2, tooltip = "TIP_SEATS_" .. size }
		option.extraSprite = text
		function option:checkedChanged()
			if self.checked then
				demoTableSize = size
			end
		end
	end

	demoMusic = false
	local music = parts:newChild{ class = "Switch", name = "music", image = "button:default", x = 24, y = 172,
		tooltip = "TIP_MUSIC" }
	music.extraSprite = caption(parts, "Music", 72, 176)
	function music:checkedChanged()
		demoMusic = self.checked
	end

	-- The cook is off for the night: drawn in grey through the grey shader.
	parts:newChild{ class = "Sprite", name = "demoGreyCook", image = "character:default", x = 220, y = 60,
		section = "default", vertexShader = "plain", pixelShader = "grayscale" }

	local open = parts:newChild{ class = "Button", name = "openCover", image = "button:default", x = 200, y = 172,
		tooltip = "TIP_CLOSE_DINER" }
	local cover
	function open:onClick()
		if cover then
			return
		end
		cover = scene:createDialog("demoCover")
		-- The close button has no onClick of its own: clicking it sends its name to the dialog.
		function cover:handleCommand(command)
			if command == "close" then
				cover = nil
				scene:removeDialog(self)
			end
		end
		scene:openDialog(cover)
	end
	scene:openDialog(panel)
end
