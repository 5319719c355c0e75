-- The story as far as the demo has it: six episodes in the diner whose shifts play the demo level,
-- and the scene it is played in. The splash goes straight to "game" for a player at the
-- first shift; the level's GUI bar comes from the scene's table. The calendar's day cards
-- ("startlevel" for the next day to play, "restartlevel" for a day played before) start the day:
-- the calendar has set the player's position before it opens them. The end-to-end test clicks
-- where these descriptions put things; keep the two in step.

-- Level pixels to a metre of the heroine's walk, for the lifetime statistics.
pixelsPerMeter = 64

-- The rising amounts: their font, the particles of their coins, and how long a faded floater
-- (and a whole sequence from its start) stays before it is removed.
FloaterSequence_font = "title"
FloaterSequence_effectLibrary = "effects"
FloaterSequence_removeDelay = 3000

-- Every day of the six restaurants plays the demo level for now.
shifts = {}
for episode = 1, 6 do
	local days = { room = "diner" }
	for shift = 1, 10 do
		days[shift] = { levels = { { "script/levels/demo_1.lua" } } }
	end
	shifts[episode] = days
end

-- A button with its four state frames and a caption.
local function captionedButton(name, x, y, caption)
	return { class = "Button", name = name, image = "small_button:selection_scene", anchor = "center", x = x, y = y,
		clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = caption, scale = 2 } }
end

scenes = scenes or {}
scenes.game = { class = "SceneGame",
	guiBar = { class = "Sprite", name = "GUI_BAR", image = "bar:level", x = 0, y = 1408,
		children = {
			-- The shift clock fills clockwise as level time runs towards the end of the shift.
			{ class = "ThresholdSprite", name = "shiftClock", image = "clock", thresholdMask = "clock_mask",
				section = "level", anchor = "center", scale = 0.1875, x = 1500, y = 64,
				onTick = function(self)
					self.progress = level and level.elapsedTimeFraction or 0
				end },
			-- The heroine's tray: the level finds it by name and makes it its default tray.
			{ class = "Tray", name = "TRAY", x = 40, y = 16 },
		} },
	-- Its name is the scene's command: back to the calendar.
	components = { captionedButton("calendar", 1800, 1472, "Calendar") },
}

-- A fresh game scene for a replayed shift.
scenes.ingameTransition = { class = "FadeBlackTransition", time = 300 }

-- The day the card is about, from the position the calendar set.
local function dayOfCurrentPlayer()
	if not player then
		return 1
	end
	return 10 * (player.episode - 1) + player.shift
end

-- A card in the middle of the screen: its title, a play button that starts the day in a fresh game
-- scene and a button that puts the card away. The buttons send their names to the card.
local function dayCard(title)
	return { class = "Dialog", x = 624, y = 418, coverColor = { a = 0.5, r = 0, g = 0, b = 0 },
		components = {
			{ class = "Sprite", name = "card", draw = "color", color = { r = 0.95, g = 0.88, b = 0.7 }, width = 800,
				height = 700 },
			{ class = "Label", name = "day_title", font = "title", scale = 3, anchor = "top", x = 400, y = 80 },
			-- Where the day plays, counted over every visit to that restaurant.
			{ class = "Label", name = "day_room", font = "title", scale = 2, anchor = "top", x = 400, y = 220 },
			captionedButton("play", 400, 420, "Play"),
			captionedButton("back", 400, 580, "Back"),
		},
		onShow = function(self)
			local label = self:getComponents():getChild("day_title")
			if label then
				label.text = string.format(title, dayOfCurrentPlayer())
			end
			local room = self:getComponents():getChild("day_room")
			if room and player then
				room.text = string.format("%s, day %d there", player.room, player.visitShift)
			end
		end,
		handleCommand = function(self, command)
			if command == "play" and not transition then
				nxf.setTransition("defaultTransition")
				nxf.createScene("game")
				nxf.gotoScene("game")
			elseif command == "back" and scene then
				scene:removeDialog(self)
			end
		end,
	}
end

dialogs = dialogs or {}
dialogs.startlevel = dayCard("Day %d")
dialogs.restartlevel = dayCard("Day %d again")
