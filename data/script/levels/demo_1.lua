-- The demo level: a diner floor of 16 x 12 cells of 128 units under the whole 2048 x 1536 screen.
-- The back wall along the top, a wall and a pillar close cells of the walk grid; the counter, the
-- stove and the desk claim the cells they stand on. The level opens with the hero walking out and waving (its animation script).
-- The heroine takes soup from the pot and makes a sandwich of bread and cheese at the ingredient
-- buttons below the wall, and hands both to the kitchen pass.
-- The trigger line opens the sign (closed red, open green) after one second, rings the
-- bell two seconds later and calls last orders half a second after that; the shift closes the
-- day's delay after the last trigger (thirty seconds on the first day); the bell's tip rises as a
-- score floater. Once the sign opens the guest queues at the desk and the day's walk-in guests
-- come to the table for two one after the other, or on the days with more tables as many at a time
-- as there are tables for them; clicks on the bare floor walk the hero there. The end-to-end test samples the pixels where this description
-- puts things; keep the two in step.

-- The floor plan: "=" is the back wall the floor picture draws along the top, "#" a wall block
-- standing on the floor, anything else floor.
local plan = {
	"================",
	"================",
	"................",
	"................",
	"......####......",
	"................",
	"................",
	"................",
	"............#...",
	"................",
	"................",
	"................",
}

-- One row of hexadecimal cell flags per plan row: bit 0 closes the cell to walkers.
local function flagsOf(rows)
	local flags = {}
	for i, row in ipairs(rows) do
		local cells = {}
		for column = 1, #row do
			cells[column] = row:sub(column, column) == "." and "0" or "1"
		end
		flags[i] = table.concat(cells, " ")
	end
	return flags
end

-- The cells closed to walkers by the plan or claimed by the objects standing on them ("obstructs",
-- cells right and down from the object's own), as "column:row" from 0; gathered at the first ask.
local claimedCells
local function isOpenCell(column, row)
	if not claimedCells then
		claimedCells = {}
		local function claim(object)
			for _, cell in ipairs(object.obstructs or {}) do
				claimedCells[(math.floor(object.x / 128) + cell[1]) .. ":" .. (math.floor(object.y / 128) + cell[2])] = true
			end
			for _, part in ipairs(object.objects or {}) do
				claim(part)
			end
		end
		for _, object in ipairs(levelDesc.objects) do
			claim(object)
		end
	end
	local line = plan[row + 1]
	return line ~= nil and column >= 0 and column < #line and line:sub(column + 1, column + 1) == "." and
		not claimedCells[column .. ":" .. row]
end

-- Where a click on the floor sends the heroine: the point itself on an open cell, else the middle of
-- the open cell nearest to it (of two as near, the lower one, in front), so that she never walks
-- onto a wall or the counter.
local function walkableSpotNear(x, y)
	if isOpenCell(math.floor(x / 128), math.floor(y / 128)) then
		return x, y
	end
	local bestX, bestY, best = x, y, math.huge
	for row = 0, #plan - 1 do
		for column = 0, #plan[1] - 1 do
			local cx, cy = column * 128 + 64, row * 128 + 64
			local distance = (cx - x) * (cx - x) + (cy - y) * (cy - y)
			if distance <= best and isOpenCell(column, row) then
				bestX, bestY, best = cx, cy, distance
			end
		end
	end
	return bestX, bestY
end

-- Each table's plate state as it changes, in the level's "tableStates".
local function noteTableState(furniture)
	level.tableStates = level.tableStates or {}
	table.insert(level.tableStates, furniture.name .. ":" .. furniture.plateState)
	if furniture.plateState ~= "dirty" then
		furniture.cleanerSent = nil
	end
end

-- Difficulty entries may be tables by level of play; the demo plays "easy".
local playLevel = "easy"

-- The day's variant from the story's table (script/game.lua): how many guests come in at the door,
-- alone or in pairs, at how many tables they sit ("tables"), how long the shift stays open after its
-- last trigger, how fast the heroine walks (the level of play's when none), whether happy guests
-- give hearts and what the seated guests order from ("products": soup and a sandwich unless it
-- names more). A day that names none plays the first restaurant's third.
local variant = { walkIns = 3, closeDelay = 30000, groupSize = 1, tables = 1, products = { "soup", "bread#cheese" } }
do
	local days = shifts and player and shifts[player.episode]
	local day = days and days[player.shift]
	local named = day and day.demo or (shifts and shifts[1] and shifts[1][3] and shifts[1][3].demo)
	for key, value in pairs(named or {}) do
		variant[key] = value
	end
end

-- Whether the day's menu has the product.
local function onTheMenu(product)
	for _, name in ipairs(variant.products) do
		if name == product then
			return true
		end
	end
	return false
end

-- The tables the walk-in guests sit at: the table for two in the front, and on the days with more
-- tables ("tables" of the day's variant) one left of the kitchen pass, then one at the back, behind
-- the low wall. Each has two chairs; the guests walk to a chair's work position and sit down. Who
-- works at a table (serving, entertaining, wiping) stands at its work position, behind the table
-- left of the pass, right of the table at the back; the child visits from its "mirelPos". The
-- demo's dirty tables, in the order the lesson looks.
local moreTables = {
	{ name = "table3", x = 512, y = 1296, workPos = { 576, 1232 }, mirelPos = { 576, 1424 },
		chairWorkPos = { { 432, 1424 }, { 688, 1424 } } },
	{ name = "table4", x = 896, y = 432, workPos = { 1164, 428 }, mirelPos = { 736, 420 },
		chairWorkPos = { { 816, 384 }, { 1072, 384 } } },
}
local walkInTables = { "table2" }
for i = 1, math.min(variant.tables, #moreTables + 1) - 1 do
	table.insert(walkInTables, moreTables[i].name)
end
local dirtyTableOrder = { unpack(walkInTables) }
table.insert(dirtyTableOrder, "table1")

-- The first day's lessons: a tip each on how the shift is played, one at a time and in the order
-- the story's "firstDayLessons" names them, each beside what it is about once the shift shows it:
-- the buttons that fill the heroine's tray, a group's table once it has ordered, the takeaway guest
-- at the desk, the booked pair at the door, a table its guests left dirty, a waiting group that has
-- lost a heart. A tip shown is never shown to the player again, so a lesson waits only for the ones
-- before it that are still to come; and a lesson waits until the player has done what the tip
-- before it asked (or a few seconds of the shift have passed), so that no tip covers the one
-- before it while its step is still under way.
local lessonPatience = 8000

-- The groups in the room that the filter takes (a group gone from the level is marked deleted and
-- answers nothing).
local function groupsWhere(self, take)
	local groups = {}
	for _, group in ipairs(self.groups or {}) do
		if not rawget(group, "__deleted") and take(group) then
			table.insert(groups, group)
		end
	end
	return groups
end

local function walkInGroups(self)
	return groupsWhere(self, function(group) return group.walkIn end)
end

-- Where a group waits for the heroine (a group starts its day with three hearts).
local waitingStates = { WaitingAtLookout = true, WaitingAtDirtyTable = true, IdlingAtTable = true, Thinking = true,
	Ordering = true }

-- Whether the heroine's tray holds a product of that name.
local function trayHolds(self, name)
	local hero = self:getCharacter("hero")
	local tray = hero and self:getTray(hero)
	for _, product in ipairs(tray and tray.products or {}) do
		if product.name == name then
			return true
		end
	end
	return false
end

-- Whether every chair of the table is empty.
local function nobodySitsAt(furniture)
	for i = 1, furniture.numChairs or 0 do
		local chair = furniture:getChair(i)
		if chair and chair.numOccupants > 0 then
			return false
		end
	end
	return true
end

-- What each lesson is about, by its tip's id: nothing while the shift does not show it.
local lessonSubjects = {
	DemoTray = function(self)
		local pot = self:getObject("pot")
		return pot and pot.state == "available" and pot or nil
	end,
	DemoServe = function(self)
		for _, group in ipairs(walkInGroups(self)) do
			if group.state == "Ordering" and group.table then
				return group.table
			end
		end
	end,
	-- The guest at the desk, once it shows what it wants.
	DemoTakeaway = function(self)
		for _, group in ipairs(groupsWhere(self, function(group) return group.place == "counter" end)) do
			if group.state == "Ordering" and group.main then
				return group.main
			end
		end
	end,
	-- The booked pair while it is in the room: by the door under its blue bubble, or on its way to
	-- the table kept for it.
	DemoBooked = function(self)
		for _, group in ipairs(groupsWhere(self, function(group) return group.hasReservation == true end)) do
			if group.state ~= "Leaving" and group.main then
				return group.main
			end
		end
	end,
	-- A table its guests have left: dirty, and nobody sits at it any more (the diner stays at hers
	-- all day, and guests who have eaten sit on a while before they go).
	DemoDirty = function(self)
		for _, name in ipairs(dirtyTableOrder) do
			local furniture = self:getObject(name)
			if furniture and furniture.usedInGameplay ~= false and furniture.plateState == "dirty" and
				nobodySitsAt(furniture) then
				return furniture
			end
		end
	end,
	DemoHearts = function(self)
		for _, group in ipairs(groupsWhere(self, function(group) return group.walkIn or group.hasReservation end)) do
			if waitingStates[group.state] and group.mood < 3 and group.main then
				return group.main
			end
		end
	end,
}

-- What each lesson's tip names besides what it points at: the tip stands clear of them.
local lessonNames = {
	DemoTray = function(self) return { self:getObject("bread"), self:getObject("cheese") } end,
	DemoTakeaway = function(self) return { self:getObject("pot") } end,
	DemoDirty = function(self) return { self:getCharacter("cleaner") } end,
}

-- Whether the player has done what a lesson's tip asked; a lesson that only tells is done when seen.
local lessonDone = {
	-- Her tray holds the soup and the sandwich, or she has served them already.
	DemoTray = function(self)
		return (trayHolds(self, "#soup") and trayHolds(self, "#bread#cheese")) or self.delivered ~= nil
	end,
	DemoServe = function(self) return self.delivered ~= nil end,
	DemoTakeaway = function(self) return self.takeawayServed == true end,
}

-- Whether the lesson of that id is among the day's and still to be shown to the player with hints on.
local function lessonToCome(id)
	if not hints or not player or not player:mayShowHint(id) then
		return false
	end
	local registry = nxf and nxf.registry
	local usehints = registry and registry.usehints
	if usehints ~= true and usehints ~= "true" and (type(usehints) ~= "number" or usehints == 0) then
		return false
	end
	for _, lesson in ipairs(firstDayLessons or {}) do
		if lesson == id then
			return true
		end
	end
	return false
end

-- Guests waiting at a dirty table get the cleaner when he stands idle (a wipe he was sent to may
-- have been dropped while he walked back to his place).
local function wipeWhereGuestsWait(self)
	if not cleaner or not taskSystem or taskSystem:hasAnyTaskFor(cleaner) then
		return
	end
	for _, group in ipairs(groupsWhere(self, function(group) return group.state == "WaitingAtDirtyTable" end)) do
		local furniture = group.table
		if furniture and furniture.plateState == "dirty" then
			sendHelper(cleaner, furniture)
			return
		end
	end
end

local function teach(self)
	if not hints or not player or not self.isPlaying then
		return
	end
	-- The tip placed last opens in the next frame: nothing more until the player has seen it, and
	-- then until she has done its step or the lesson's patience has run out.
	if self.lessonPlaced then
		if player:mayShowHint(self.lessonPlaced) then
			return
		end
		self.lessonSeenAt = self.lessonSeenAt or self.elapsedTime
		local done = lessonDone[self.lessonPlaced]
		if done and not done(self) and self.elapsedTime - self.lessonSeenAt < lessonPatience then
			return
		end
	end
	for _, id in ipairs(firstDayLessons or {}) do
		if player:mayShowHint(id) then
			local subject = lessonSubjects[id] and lessonSubjects[id](self)
			local named = lessonNames[id] and lessonNames[id](self) or {}
			if subject and hints:placeDialog({ id = id, subject = subject, target = subject, showButton = true,
				clearOf = named }) then
				self.lessonPlaced = id
				self.lessonSeenAt = nil
			end
			return
		end
	end
end

-- The ingredient buttons' class. A click while the button's product is available sends the heroine
-- there; her work opens or fills the compound balloon when it starts, and when it finishes commits
-- the ingredient and, once the ingredients make a product, throws a copy of the button towards her
-- and puts the product on her tray.
local buttonBase = getClass("IngredientButton")
-- A button enters its first state while it is made, before it takes its script class.
function buttonBase:onBecomeAvailable(fromTimer) end

local Ingredient = createClass("DemoIngredient", "IngredientButton")
-- Where the heroine stands to take from a button (below it), and where the compound balloon shows.
local takeBelow = 192
local balloonAt = { x = 880, y = 760 }
local workDuration = 500

function Ingredient:onDeactivate(fromTimer) end
function Ingredient:onStartPreparing(fromTimer) end
function Ingredient:onBecomeAvailable(fromTimer) end
function Ingredient:onDecay(fromTimer) end
function Ingredient:updateStatusObjects(fraction) self.fraction = fraction end
function Ingredient:onStockChange() end
function Ingredient:onDisplayStockChange() end
function Ingredient:getIngredientNameForLogic() return self.ingredient end
function Ingredient:getIngredientNameForTrayIcon() return self.ingredient end
-- What the level can make from the buttons: the ingredient's name without its "#".
function Ingredient:listPossibleIngredients() return { self.ingredient:sub(2) } end

function Ingredient:onClick()
	if self.state ~= "available" then
		return true
	end
	local hero = level:getCharacter("hero")
	taskSystem:addTask({ class = "WalkToTask", actor = hero, target = { x = self.x + 48, y = self.y + takeBelow } })
	taskSystem:addTask({ class = "WorkTask", actor = hero, target = self, duration = workDuration })
	return true
end

function Ingredient:onWorkStart(task)
	local hero = level:getCharacter("hero")
	level:getTray(hero):startIngredient({ hero, workDuration, balloonAt, "point", false, self })
	return true
end

function Ingredient:onWorkFinish(task)
	local hero = level:getCharacter("hero")
	local tray = level:getTray(hero)
	tray:commitIngredient(hero, self)
	if tray:makesValidProduct(hero, "") then
		local made = tray:getCurrentIngredients(hero)
		self:throwCopy({ self.x + 48, self.y + takeBelow })
		tray:commitProduct(hero, made, { x = self.x + 48, y = self.y + 48 }, self)
		tray:clearCurrentIngredients(hero)
	end
end

-- A takeaway guest waits at the desk while the heroine serves the tables: its hearts last six
-- times as long as a seated group's.
local takeawayPatience = 6
-- How many times as long as that the day's guests keep their hearts: the day's "patience" when it
-- is a number (the first day's, where a newcomer reads each tip and takes her time over each step
-- it asks for), else once.
local patienceFactor = type(variant.patience) == "number" and variant.patience or 1

levelDesc = {
	class = "CorLevel",
	image = "floor:level",
	-- Three hearts won in a shift turn the HUD's heart golden.
	maxHearts = 3,
	-- Its products are the "product" pictures of "level_icons".
	resourceSection = "level",
	-- The room shows whole at every shape of the window: the floor and what stands on it lie between
	-- the back wall and the last 117 units, which the GUI bar covers along the bottom. What the
	-- window cannot show comes off the top, from the back wall only, and on a window wide enough for
	-- the bar at the side also off those last 117 units.
	allowedCutoffTop = 256, allowedCutoffBottom = 117, freeCutoffBottom = 117,
	-- The shop's plate hangs from the screen's top: where the room is shifted up (a wide screen) it
	-- steps aside from the sign on the wall rather than cover it.
	shopPlateClearOf = { "sign" },
	-- The guests the forecast shows between shifts, by their share of the arrivals.
	availableCustomerTypes = { { base = "gardener", weight = 60 }, { base = "dancer", weight = 40 } },
	grid = { class = "Grid", name = "floorGrid", cellWidth = 128, cellHeight = 128, cells = plan,
		flags = flagsOf(plan) },
	objects = {
		-- The kitchen counter serves the day's menu and the takeaway guests' tea: the level's products.
		-- A click on it queues its tip, beside it, once per player.
		{ class = "Object", name = "counter", image = "counter:level", x = 256, y = 256,
			obstructs = { { 0, 0 }, { 1, 0 }, { 2, 0 } }, clickable = true,
			listPossibleIngredients = function(self)
				local served = { "tea" }
				for _, name in ipairs(variant.products) do
					if name ~= "tea" then
						table.insert(served, name)
					end
				end
				return served
			end,
			onClick = function(self)
				hints:placeDialog({ id = "DemoCounter", subject = self, target = self, showButton = true })
				return true
			end },
		-- The stove shows its first upgrade (steel) once the player owns it, the plain one until then;
		-- the upgrade also becomes the stove's "choice" appearance, which picks "stove_1".
		{ name = "stove", objects = {
			{ class = "Object", baseAnimation = "stove", defaultSection = "level", x = 1536, y = 256,
				upgradeGroup = "stove", obstructs = { { 0, 0 } } },
			{ class = "Object", baseAnimation = "stove", defaultSection = "level", x = 1536, y = 256,
				upgradeGroup = "stove", upgradeChoice = "1", obstructs = { { 0, 0 } } },
		} },
		-- The sign is new to a player who first sees it after the room's first shift.
		{ class = "Object", name = "sign", image = "sign:level", x = 896, y = 184, introductionTextId = "INTRO_SIGN" },
		-- The ingredient buttons below the wall: the soup pot, which prepares its soup for the first
		-- two seconds of the shift, then bread and cheese, which make a sandwich one after the other.
		-- The heroine works each where she takes from it, below it. A tip about the pot points at the
		-- middle of its top edge, so that a tip standing above it leaves the buttons beside it in view.
		{ class = "DemoIngredient", name = "pot", image = "pot_button:level", x = 704, y = 768,
			hintDialogPosition = { 48, -4 }, workPos = { 752, 960 }, ingredient = "#soup", prepareDuration = 2000,
			init = function(self) self.state = "prepare" end },
		{ class = "DemoIngredient", name = "bread", image = "bread_button:level", x = 832, y = 768,
			workPos = { 880, 960 }, ingredient = "#bread" },
		{ class = "DemoIngredient", name = "cheese", image = "cheese_button:level", x = 960, y = 768,
			workPos = { 1008, 960 }, ingredient = "#cheese" },
		-- The kitchen pass holds an order from the start, shown in its balloon two products a row.
		-- A click on it sends the heroine there; her work hands the pass what her tray holds of the
		-- order and shows what is still wanted.
		{ class = "Object", name = "pass", image = "pass:level", x = 768, y = 1280, clickable = true,
			order = { "soup", "bread#cheese" }, orderMaxHorizontalSlotCount = 2, overheadPosition = { x = 128 },
			onClick = function(self)
				local hero = level:getCharacter("hero")
				hero:cancelTasks()
				taskSystem:addTask({ class = "WalkToTask", actor = hero, target = { x = 896, y = 1408 } })
				taskSystem:addTask({ class = "WorkTask", actor = hero, target = self, duration = 200 })
				return true
			end,
			onWorkFinish = function(self, task)
				self.order:deliver(nil, level:getTray(level:getCharacter("hero")))
				self:updateOrderOverhead(false)
			end },
		-- A window on the street above the stove's corner: three layers scrolling past (script/parallax).
		{ class = "ParallaxObject", name = "window", x = 1100, y = 40, settingsFile = "demo.lua" },
		-- She walks in four directions, a frame of her walk every 40 units across and 32 up or down.
		{ class = "Hero", name = "hero", baseAnimation = "hero", defaultSection = "level", x = 992, y = 1024,
			walkFrameDistanceHor = 40, walkFrameDistanceVer = 32 },
		-- The espresso station: a click on it sends the heroine to its work position; placed there she
		-- wears its "barista" look and brews ("hero_brew_barista"), and the level hears of it.
		{ class = "Station", name = "espresso", image = "espresso:level", x = 1856, y = 320, clickable = true,
			workPos = { 1888, 512 }, insideAppearance = "barista", stationAnimation = "brew",
			addToStationTask = function(self)
				local hero = level and level:getCharacter("hero")
				if not hero or not taskSystem then
					return false
				end
				hero:cancelTasks()
				taskSystem:addTask({ class = "WalkToTask", actor = hero, target = self.workPos })
				taskSystem:addTask({ class = "CallTask", actor = hero, start = function()
					self:place(hero)
					self:onPlaceCharacter(hero)
				end })
				return true
			end },
		-- A dining table with its one chair; the diner sits there from the start (see preInitializeLevel).
		-- Her plate stands on the table in front of her while she eats, dirty once she is done.
		{ class = "Table", name = "table1", image = "dining_table:level", x = 1152, y = 832,
			onTableStateChanged = noteTableState, usedInGameplay = false },
		{ class = "Chair", name = "table1_chair1", image = "chair:level", x = 1072, y = 840, characterPos = { 1104, 860 },
			workPos = { 1072, 960 }, platePosition = { 144, 24 } },
		-- A second table for two, with a vase on it that the table takes as its decoration. Who
		-- works at it (serving, entertaining, wiping) stands right of its second chair.
		{ class = "Table", name = "table2", image = "dining_table:level", x = 1152, y = 1296, decoration1 = "vase",
			onTableStateChanged = noteTableState, mirelPos = { 1216, 1424 }, workPos = { 1420, 1292 },
			clickable = true },
		{ class = "Chair", name = "table2_chair1", image = "chair:level", x = 1072, y = 1304,
			characterPos = { 1104, 1324 }, workPos = { 1072, 1424 }, platePosition = { 112, 16 } },
		{ class = "Chair", name = "table2_chair2", image = "chair:level", x = 1296, y = 1304, direction = "left",
			characterPos = { 1328, 1324 }, workPos = { 1328, 1424 }, platePosition = { -48, 16 } },
		{ class = "Object", name = "vase", image = "vase:level", x = 1200, y = 1264 },
		-- The sushi belt: three dishes ride round its six-point track, a lap every 14 seconds, while
		-- the belt runs its four frames under them (started with the shift, see the level event).
		{ class = "Conveyor", name = "belt", image = "belt:level", x = 64, y = 576, floor = -200 },
		{ class = "Object", name = "dish1", image = "dish:level", x = 96, y = 608 },
		{ class = "Object", name = "dish2", image = "dish:level", x = 96, y = 608 },
		{ class = "Object", name = "dish3", image = "dish:level", x = 96, y = 608 },
		-- The staff wait at their places by the wall: the entertainer juggles for a table's guests,
		-- the cleaner wipes dirty tables (by himself, or where a click on him and then on a table
		-- sends him). Left idle for two and a half seconds of a running shift, each walks back to
		-- its place.
		{ class = "StationaryCharacter", name = "entertainer", baseAnimation = "entertainer", defaultSection = "level",
			x = 1856, y = 1088, helperType = "entertainer", backToSpotDuration = 2500, workAnimation = "entertain",
			entertainCycles = 2, clickable = true },
		{ class = "StationaryCharacter", name = "cleaner", baseAnimation = "cleaner", defaultSection = "level",
			x = 1856, y = 1344, helperType = "cleaner", backToSpotDuration = 2500, cleanCycles = 3, clickable = true },
		-- A guest who has had enough: at the bell an exit task walks him out through the door.
		{ class = "Character", name = "leaver", baseAnimation = "guest", defaultSection = "level", x = 320, y = 1344 },
		{ class = "Character", name = "diner", baseAnimation = "guest", defaultSection = "level", x = 880, y = 1300 },
		-- The takeaway counter: its two lines of three places lead down from it; the guest comes up
		-- from the bottom edge to the front place of the first when the sign opens. Each line has its
		-- bag on the counter's top, hidden until that line's order is served.
		{ class = "Counter", name = "desk", image = "desk:level", x = 1536, y = 768, obstructs = { { 0, 0 }, { 1, 0 } },
			queueDesc = { class = "Queue", positions = {
				{ { 1600, 1024 }, { 1600, 1152 }, { 1600, 1280 } },
				{ { 1728, 1024 }, { 1728, 1152 }, { 1728, 1280 } } } },
			workPositions = { { 1600, 704 }, { 1728, 704 } }, bag1 = "bag1", bag2 = "bag2" },
		{ class = "SpriteExt", name = "bag1", image = "bag:level", x = 1568, y = 720 },
		{ class = "SpriteExt", name = "bag2", image = "bag:level", x = 1696, y = 720 },
		{ class = "Character", name = "guest", baseAnimation = "guest", defaultSection = "level", x = 1600,
			y = 1472 },
		-- The lookout inside the door: customer groups wait on one of its two lines of places until
		-- a table (or the takeaway counter) is free for them.
		{ class = "Desk", name = "background", x = 192, y = 1088, queueDesc = { class = "Queue", positions = {
			{ { 192, 1216 }, { 288, 1216 } },
			{ { 192, 1344 }, { 288, 1344 }, { 384, 1344 } } } } },
		-- The heroine's child plays in her playpen below the counter. Bored there, she crawls to the
		-- table for two and visits its guests, who cheer up while she is in a good mood and sulk
		-- when she is not; her own mood runs down as she crawls (the bar over her head), and she
		-- cries when it is gone. A click on her sends the heroine to carry her home; the can of speed
		-- beside the playpen keeps her busy there for a while. On the days with more tables she plays
		-- in her playpen: the heroine has her hands full with the guests.
		{ class = "Object", name = "mirelplace", image = "mirelplace:level", x = 400, y = 400 },
		{ class = "Object", name = "canofspeed", baseAnimation = "canofspeed", defaultSection = "level", x = 608,
			y = 448, clickable = true,
			onClick = function(self)
				if mirel then
					mirel:doTimeOut(4000, 1)
				end
				return true
			end },
		{ class = "Mirel", name = "mirel", baseAnimation = "mirel", defaultSection = "level", x = 496, y = 480,
			mirelPlacePos = { 496, 480 }, mirelPickupOffset = { x = 96, y = 0 }, startMood = 4,
			mirelMoodDropDuration_AtMirelPlace = #walkInTables > 1 and { 60000, 60000 } or { 1000, 1500 },
			mirelMoodDropDuration_WalkingAround = { 1200, 1200, 1200, 1200, 1200 },
			mirelWalkingTableCheckInterval = 500, timeStandingStillDuringMoodDrop = 500,
			faceCustomersDuration = 800, customersLookAtMirelDuration = 800,
			-- The visit's result by her mood (rows, from used up to the best) and how much the guest
			-- likes her (columns).
			addOnLeaveCustomerMoodAtTable = { { -1, -1, -1, -1, -1 }, { -1, -1, -1, -1, -1 }, { 0, 0, 0, 0, 0 },
				{ 1, 1, 1, 1, 1 }, { 1, 1, 1, 1, 1 } },
			pickUpMirelDuration = 300, cradleSwingDuration = 600, putDownMirelDuration = 300,
			mirelUpsetMultiplier = 2, delayBeforeEmoticonBlink = 200, emoticonBlinkInterval = 150,
			emoticonBlinkTimes = 2, minimumEmoticonShowDuration = 800 },
		-- Between shifts the corner by the door holds a choice: a plant or a jukebox. Until the player
		-- picks one, a present stands at choiceBoxPos and both alternatives stay unseen.
		{ name = "corner", objects = {
			{ class = "Object", image = "plant:level", x = 384, y = 896, upgradeGroup = "corner", upgradeChoice = "a",
				choiceBoxPos = { 448, 960 } },
			{ class = "Object", image = "jukebox:level", x = 384, y = 896, upgradeGroup = "corner", upgradeChoice = "b" },
		} },
	},
	areas = {
		{ class = "Area", name = "door", entranceList = { { 64, 1216 } }, exitList = { { 64, 1344 } } },
		-- The dining room, a room of the restaurant among the level's areas.
		{ class = "Room", name = "dining", entranceList = { { 1024, 1472 } }, exitList = { { 1024, 1472 } } },
	},
	-- The level event counts its ticks and the level time it has seen. A click on the bare floor
	-- (a release nothing else took) sends the hero there once she has done what she was sent to do
	-- before: her queued work and her tray stay as they are.
	eventDesc = { class = "Event",
		-- Nothing to set up as the level is initialised: the belt starts with the first tick.
		onInitialized = function(self) end,
		onTick = function(self, ms)
			self.ticks = (self.ticks or 0) + 1
			self.time = (self.time or 0) + ms
			if level then
				teach(level)
				wipeWhereGuestsWait(level)
			end
			-- The belt starts with the shift's first tick, in the game scene.
			if not self.beltStarted and level then
				self.beltStarted = true
				local belt = level:getObject("belt")
				if belt then
					belt.polygon = { { 96, 608 }, { 320, 608 }, { 544, 608 }, { 544, 672 }, { 320, 672 }, { 96, 672 } }
					for i = 1, 3 do
						belt:addObject(level:getObject("dish" .. i))
					end
					belt:start()
				end
			end
		end,
		onMouseUp = function(self, x, y)
			local hero = level and level:getCharacter("hero")
			if not hero or not taskSystem then
				return false
			end
			local toX, toY = walkableSpotNear(x, y)
			taskSystem:addTask({ class = "WalkToTask", actor = hero, target = { x = toX, y = toY } })
			return true
		end,
	},
	trigger = { class = "TriggerSystem", triggers = {
		{ trigger = "open", delay = 1000 },
		{ trigger = "bell", delay = { easy = 2000, hard = 1500 } },
		-- With the bell a pair calls for a table: the level marks it on the HUD clock and brings the
		-- pair in half a second later ("spawn"), after the clock's exclamation ("call").
		{ trigger = "reservation", delay = 0, size = 2, timing = 500 },
		{ trigger = "lastOrders", delay = 500 },
	} },
	values = {
		heroWalkSpeed = variant.heroWalkSpeed or { easy = 250, hard = 320 },
		-- Long enough for the heroine to serve the day's guests one after the other.
		closeDelay = variant.closeDelay,
		walkIns = variant.walkIns,
		-- A reservation's exclamation pops on the clock this long before its guests come.
		reservationExclamationTime = 300,
		-- Customer groups: how long they wait at the lookout, read the menu and take to lose a heart.
		lookoutDuration = 3000,
		thinkTime = 1000,
		moodDropTime = 1500,
		-- A group that has ordered at a table keeps its hearts for twice that at first, then loses one
		-- at each, as one queuing at the till does; on the days with more tables, where the heroine
		-- serves one group after the other and they pay one after the other, and on the first day,
		-- where she learns to make each order, they keep them longer (the day's "patience": five
		-- times as long at first, three times as long after, and on the first day twice that).
		tableStartMoodDropTimeMultiplier = variant.patience and 10 * patienceFactor or nil,
		tableMoodDurationMultiplier = variant.patience and 3 * patienceFactor or nil,
		queueMoodDurationMultiplier = variant.patience and 3 * patienceFactor or nil,
		-- A takeaway guest who has ordered at the desk loses a heart every nine seconds (on the first
		-- day every eighteen): the heroine may be busy at the tables.
		counterMoodDurationMultiplier = takeawayPatience * patienceFactor,
		-- The heroine's tray ("TRAY" on the GUI bar) holds three products, four once cake is on the menu.
		maxTraySize = variant.traySize or 3,
		-- What a group pays per product by its mood, its tips, and the bonuses of a delivery.
		moneyPerProductAngry = 5, moneyPerProductAnnoyed = 8, moneyPerProductNormal = 10, moneyPerProductHappy = 12,
		moneyPerProductEcstatic = 15,
		tip = 3, tipNormal = 1, tipHappy = 2, tipEcstatic = 4, tableTipMultiplier = 1.5, counterTipMultiplier = 1,
		moneyFullOrderAtOncePerProduct = 20, moneyCustomerChain2 = 10, moneyCustomerChain3 = 15,
		-- The staff's work at a table, in milliseconds.
		entertainDuration = 2000, cleanDuration = 1500,
	},
	controllers = { { "counter", "sign" } },
}

-- The day's further walk-in tables, each like the table for two: its chairs, their plates, its state
-- noted as it changes.
for i = 2, #walkInTables do
	local place = moreTables[i - 1]
	local x, y = place.x, place.y
	table.insert(levelDesc.objects, { class = "Table", name = place.name, image = "dining_table:level", x = x, y = y,
		onTableStateChanged = noteTableState, mirelPos = place.mirelPos, workPos = place.workPos, clickable = true })
	table.insert(levelDesc.objects, { class = "Chair", name = place.name .. "_chair1", image = "chair:level", x = x - 80,
		y = y + 8, characterPos = { x - 48, y + 28 }, workPos = place.chairWorkPos[1], platePosition = { 112, 16 } })
	table.insert(levelDesc.objects, { class = "Chair", name = place.name .. "_chair2", image = "chair:level", x = x + 144,
		y = y + 8, direction = "left", characterPos = { x + 176, y + 28 }, workPos = place.chairWorkPos[2],
		platePosition = { -48, 16 } })
end

-- The plan's wall cells stand as wall blocks on the floor (the grid's flags close them to walkers).
for row, line in ipairs(plan) do
	for column = 1, #line do
		if line:sub(column, column) == "#" then
			table.insert(levelDesc.objects, { class = "SpriteExt", image = "wall:level", x = (column - 1) * 128,
				y = (row - 1) * 128 })
		end
	end
end

-- The level's converter: a number as it is, a table by level of play.
function levelDesc:getDifficultyValue(entry)
	if type(entry) == "table" then
		return entry[playLevel]
	end
	return entry
end

-- A message balloon wider than its message starts from this width when it must take fewer lines.
defaultMessageBalloonWidth = 300

-- The guest's greeting: a balloon over his head that follows him in and goes when the bell rings.
-- He keeps it among his message balloons, which carry it along, and forgets it once it has gone.
-- The balloon sizes itself around the message with room either side: the message starts that far in.
local greetingPadding = 24
local function greet(guest)
	local balloon = guest:newChild({ class = "BalloonDialog", textId = "TEXT_GUEST_HELLO",
		sidePadding = greetingPadding, topPadding = 12, bottomPadding = 12,
		children = { { class = "Label", name = "message", font = "sans", wrapStyle = "word", maxWidth = 400,
			x = greetingPadding } } })
	balloon.owner = guest
	balloon.dialogId = "hello"
	guest.messageDialogs = { hello = balloon }
	guest.removeMessageDialog = function(self, id)
		self.messageDialogs[id] = nil
	end
	balloon:onShow()
	guest:calcMessagePosition()
end

-- Guests look as their group feels: angry, annoyed, plain, then happy at the two best moods.
moodAppearances = { "angry", "annoyed", "", "happy", "happy" }

-- The guests of the customer groups. At the door a guest walks to its place in the lookout's line
-- and says so; sent out, an exit task walks it to its own exit point or the door's and it is gone.
local Guest = createClass("DemoGuest", "Customer")

function Guest:enterRoom(index, size, spot)
	self.arrivedAtLookout = false
	if not taskSystem then
		return
	end
	taskSystem:addTask({ class = "WalkToTask", actor = self, target = spot })
	taskSystem:addTask({ class = "CallTask", actor = self, start = function()
		self.arrivedAtLookout = true
	end })
end

-- A click on the takeaway guest at the desk sends the heroine to hand over what her tray holds of
-- its order, once she has done the work queued before it.
function Guest:onClick()
	local group = self.group
	local hero = level and level:getCharacter("hero")
	if not group or group.groupKind ~= 0 or group.state ~= "Ordering" or not hero or not taskSystem then
		return false
	end
	taskSystem:addTask({ class = "WorkTask", actor = hero, target = self, duration = 300 })
	return true
end

-- Handed nothing of what the group ordered, the guest says no.
function Guest:doWrongAnimation(task)
	self:playSample("SOUND_CUSTOMER_ANNOYED:sound")
end

function Guest:leaveRoom(index, target, served)
	-- A group served leaves: one more on the event bar.
	if served and index == 0 and eventBar then
		eventBar:incValue(1)
	end
	if not taskSystem then
		return
	end
	self:cancelTasks()
	local task = { class = "ExitTask", actor = self }
	if type(target) == "table" then
		task.exit = target
	else
		task.exitIdx = target
	end
	taskSystem:addTask(task)
end

-- A customer group comes in at the door: one guest a position, each made by the level as a
-- child of the level node; a reserved group's clock blinks red as it arrives and goes. Extra
-- fields (a takeaway group's place and desk) go into the group's description. A booked pair waits
-- by the door for the table kept for it as long as the guests before it take; a takeaway guest
-- waits at the desk while the heroine serves the tables. Guests who find their table still to be
-- wiped wait for the wipe, the walk-ins as the booked pair do (their wait stands still while the
-- cleaner or the heroine is on the way to wipe it).
local bookedPatience = 60000
local dirtyTablePatience = 20000
local function spawnGroup(self, positions, reserved, fields)
	-- Seated groups pay at the takeaway counter as they reach it.
	local description = { class = "CustomerGroup", customers = {}, hasReservation = reserved, startMood = 3,
		checkoutDeskName = "desk", skipRegister = true }
	for key, value in pairs(fields or {}) do
		description[key] = value
	end
	for i, position in ipairs(positions) do
		description.customers[i] = { class = "DemoGuest", base = "dancer", baseAnimation = "guest",
			defaultSection = "level", x = position[1], y = position[2],
			lookoutDuration = reserved and bookedPatience or nil,
			waitAtDirtyTableTime = reserved and bookedPatience or dirtyTablePatience,
			queueMoodDurationMultiplier = description.place == "counter" and takeawayPatience * patienceFactor or nil }
	end
	if reserved and not description.clockSprite then
		description.clockSprite = self.topLayer:newChild({ class = "Sprite", image = "reserved_clock:level",
			x = 160, y = 1088 })
	end
	local group = self:newChild(description)
	if group then
		group:onInitialized()
	end
	return group
end

-- The day's guests beside its walk-ins: the booked pair and the takeaway guest.
local guestsBesideWalkIns = 2

-- The groups for the tables in the room that have not started to leave: the walk-ins and the
-- booked pair, which holds the table kept for it (a group gone from the level is marked deleted
-- and answers nothing).
local function tableGroupsStaying(self)
	local count = 0
	for _, group in ipairs(self.groups or {}) do
		if not rawget(group, "__deleted") and (group.walkIn == true or group.hasReservation == true) and
			group.state ~= "Leaving" then
			count = count + 1
		end
	end
	return count
end

-- A booked group has a table kept for it: the first walk-in table that no group holds, else the
-- first one, which it takes once the guests there have gone and it is clean. Walk-ins sit only at a
-- table that is not kept, so the next of them waits at the door until the pair has gone.
local function keepTableFor(self, group)
	local kept
	for _, name in ipairs(walkInTables) do
		local furniture = self:getObject(name)
		if furniture and not kept then
			kept = furniture
		end
		if furniture and furniture.group == nil then
			kept = furniture
			break
		end
	end
	if kept then
		kept.hasReservation = true
		group.keptTable = kept
	end
end

-- The day's next guest comes in at the door, while the day has one left and a walk-in table is not
-- yet taken by a group that stays (with more tables, not within five seconds of the one before); the
-- guests that come so are the level's "walk-ins". Each picks its free table as it reaches the
-- lookout.
local walkInSpacing = 5000
local function comeInAtTheDoor(self)
	self.walkInsCome = self.walkInsCome or 0
	if self.walkInsCome >= self:calcValue("walkIns") or tableGroupsStaying(self) >= #walkInTables or
		(#walkInTables > 1 and self.lastWalkInAt and self.elapsedTime - self.lastWalkInAt < walkInSpacing) then
		return
	end
	self.walkInsCome = self.walkInsCome + 1
	self.lastWalkInAt = self.elapsedTime
	local positions = { { 96, 1216 } }
	if variant.groupSize >= 2 then
		positions[2] = { 192, 1216 }
	end
	local group = spawnGroup(self, positions, false)
	if group then
		group.walkIn = true
		table.insert(self.groups, group)
	end
end

-- With more than one walk-in table, the door also lets a group in for a table left free while the
-- others stay, five seconds after the one before at the earliest (the heroine serves one group after
-- the other), until the day's time is up.
if #walkInTables > 1 then
	local eventTick = levelDesc.eventDesc.onTick
	levelDesc.eventDesc.onTick = function(self, ms)
		eventTick(self, ms)
		if level and level.lastWalkInAt and level.elapsedTime < level.levelDuration and
			level.elapsedTime - level.lastWalkInAt >= walkInSpacing then
			comeInAtTheDoor(level)
		end
	end
end

-- The HUD's celebrations (a star reached, the golden heart) rise as a text from the middle of the
-- banner that shows with them, which stands in the middle of the room (the golden heart's is asked for
-- 50 above its banner): over the marker it celebrates the text would cover the HUD beside it, and
-- the banner would stand empty. It starts low on the banner, so that it rises across it. Such a
-- floater credits nothing.
local celebrationBelowMiddle = 70
function levelDesc:createFloater(kind, event, key, x, y)
	local white = { r = 1, g = 1, b = 1 }
	if key == "TEXT_GOLDEN_HEART_REACHED" then
		y = y + 50 + celebrationBelowMiddle
	else
		x, y = 1024, 768 + celebrationBelowMiddle
	end
	return self:createScoreFloater({ x = x, y = y,
		floater = { target = kind, text = nxf.getText(key), fontColor = { white, white } } })
end

-- A reservation's marker on the HUD clock shows from the moment it is made.
function levelDesc:onReservationCreated(size, marker, ringDuration)
	marker.alpha = 1
end

-- A seated group orders a soup and a sandwich, served together, and on a day whose menu has more
-- one of the others on top, each in turn (an order stays within three products); a takeaway group
-- a tea to go, or a soup on the days before the kettle.
function levelDesc:generateOrder(steps, size, group)
	if group.groupKind == 0 then
		return { onTheMenu("tea") and "tea" or variant.products[1] }
	end
	local menu = variant.products
	local order = { menu[1], menu[2] }
	if #menu > 2 then
		self.extraOrders = (self.extraOrders or 0) + 1
		table.insert(order, menu[3 + (self.extraOrders - 1) % (#menu - 2)])
	end
	return order
end

-- The first seated group's order comes from the kitchen ready when the heroine stands idle with
-- an empty tray: both products fly onto her tray as it is taken, so the first click on the table
-- serves it whole. A busy heroine makes it herself at the buttons, and so does a player whom the
-- first day's tip is still to teach it: the tip asks her to.
local function handOverFirstOrder(self, order, group)
	if self.firstOrderHandedOver or not self.groups or self.groups[1] ~= group or group.groupKind == 0 then
		return
	end
	self.firstOrderHandedOver = true
	if lessonToCome("DemoTray") then
		return
	end
	local hero = self:getCharacter("hero")
	local tray = hero and self:getTray(hero)
	local pass = self:getObject("pass")
	if not tray or type(order) ~= "table" or #tray.products > 0 or not taskSystem or taskSystem:hasAnyTaskFor(hero) then
		return
	end
	for _, name in ipairs(order) do
		tray:commitProduct(hero, "#" .. name, { x = 896, y = 1344 }, pass)
	end
end

-- What became of the groups: each reservation kept or failed, each group counted once as it left.
function levelDesc:onReservationSuccess(group, table)
	self.reservationsKept = (self.reservationsKept or 0) + 1
end

function levelDesc:onReservationFailed(group)
	self.reservationsFailed = (self.reservationsFailed or 0) + 1
end

-- Every state a group enters is noted, in order. On the days that give hearts, a group that pays in
-- a happy mood or better sends a heart from the till up to the HUD's heart: three in a day turn it
-- golden, which opens the restaurant's love moments.
local heartJump = { image = "heart:gamescene", delay = 200,
	setup = { minHeight = 150, maxHeight = 250, duration = 800, scaleUpDuration = 150, scaleDownDuration = 200,
		startScale = 0.5, midScale = 1, endScale = 0.5, theFrameTime = 80 } }
function levelDesc:onCustomerGroupStateEnter(group, state)
	self.groupStates = self.groupStates or {}
	table.insert(self.groupStates, state)
	-- The takeaway guest has its order: it pays at the desk and goes with its bag.
	if state == "Paying" and group.groupKind == 0 then
		self.takeawayServed = true
	end
	if variant.hearts and state == "PayingAnimation" and group.mood >= 4 then
		local pink = { r = 1, g = 0.5, b = 0.7 }
		self:createScoreFloater({ x = 1664, y = 640, floater = { target = "heart", score = 1, text = "+%s",
			fontColor = { pink, pink }, coinJump = heartJump } })
	end
	-- A group pays at the takeaway counter's till, which rings up a bonus with every payment: its
	-- floater rises over the counter after the group's own.
	if state == "Paying" then
		self:onCashRegisterStart(self:getDesk("desk"))
	end
end

function levelDesc:onCustomerGroupStateEntered(group, state)
	if state == "Paying" then
		self:onCashRegisterEnd(0, { group }, 2)
	end
end

-- The day's love moment, for a player who has unlocked the restaurant's moments (its first golden
-- heart opens them) and not found this one yet; the album's table ("lovemoments") names the day
-- of each. Four stars circle the vase on the table for two, and the floating heart bobs above it
-- for three seconds.
local function placeLoveMoment(self)
	if not player or not lovemoments then
		return
	end
	local moment
	for n, day in ipairs(lovemoments) do
		if day[1] == player.episode and day[2] == player.shift then
			moment = n
		end
	end
	if not moment or player:getUpgradeSelection("diner_lovemoment" .. player.episode) ~= "upgrade" or
		player:hasLoveMoment(moment) then
		return
	end
	self.gameLayer:newChild({ class = "LoveMoment", name = "lovemoment" .. moment, loveMomentId = moment, numStars = 4,
		startDuration = 1000, circleDuration = 1000, endDuration = 1000, loveMomentDuration = 3000,
		circleTarget = { x = 1232, y = 1282 }, circleRadius = 150, floatingThingPos = { x = 1232, y = 1132 },
		initFloatingThing = function(thing) thing.isLoveMomentHeart = true end })
end

-- Every trigger is noted with the level time it fired at; "open" turns the sign to its open frame.
function levelDesc:fireTrigger(name, entry, ...)
	if name == "cleanTableStart" then
		self.cleanings = (self.cleanings or 0) + 1
		return
	end
	-- Nor are the groups' orders and departures.
	if name == "orderGenerated" or name == "groupLeave" then
		self.groupEvents = self.groupEvents or {}
		table.insert(self.groupEvents, name)
		if name == "orderGenerated" then
			handOverFirstOrder(self, entry, select(1, ...))
		elseif entry and (entry.walkIn or entry.hasReservation) then
			-- The booked pair's table is the walk-ins' again once the pair goes.
			local kept = entry.keptTable
			if kept then
				kept.hasReservation = false
				entry.keptTable = nil
			end
			-- The day's guests all come, its last ones also after closing time: the shift waits
			-- for them, and the HUD counts them against the day's number.
			comeInAtTheDoor(self)
		end
		return
	end
	-- The cleaner wipes every table the guests leave dirty.
	if name == "tableDirty" then
		self.dirtyTables = (self.dirtyTables or 0) + 1
		if cleaner and entry and entry.usedInGameplay and taskSystem then
			sendHelper(cleaner, entry)
		end
		return
	end
	-- A reservation: the level marks it and schedules its exclamation ("call") and its guests
	-- ("spawn", reserved, with the HUD clock's marker as their clock).
	if name == "reservation" or name == "call" or name == "spawn" then
		self.reservationSteps = self.reservationSteps or {}
		table.insert(self.reservationSteps, name)
		if name == "reservation" then
			self:handleTrigger(name, entry)
		elseif name == "call" and type(entry.func) == "function" then
			entry.func()
		elseif name == "spawn" then
			local positions = { { 96, 1344 }, { 192, 1344 }, { 288, 1344 } }
			local guests = {}
			for i = 1, math.min(entry.size or 1, #positions) do
				guests[i] = positions[i]
			end
			self.groups = self.groups or {}
			local group = spawnGroup(self, guests, entry.hasReservation, { clockSprite = entry.clockSprite })
			table.insert(self.groups, group)
			if group and entry.hasReservation then
				keepTableFor(self, group)
			end
		end
		return
	end
	self.fired = self.fired or {}
	table.insert(self.fired, name)
	if name == "open" then
		local sign = self.gameLayer and self.gameLayer:getChild("sign")
		if sign then
			sign.frame = 1
			sign:playSample("SOUND_STORE_OPENS:sound")
		end
		-- Open for business: the guest takes the best place in the desk's queue and walks there,
		-- greeting as he comes in (in a balloon, until the bell rings).
		local guest, desk = self:getCharacter("guest"), self:getDesk("desk")
		if guest and desk and desk.queue then
			guest:enterQueue(desk.queue)
			guest:playSample("SOUND_CUSTOMER_HAPPY:sound")
			greet(guest)
		end
		-- The first guest comes in at the door; the day's others follow one by one.
		self.groups = {}
		comeInAtTheDoor(self)
		-- The event bar counts the groups served in the shift towards the day's guests, from none: the
		-- walk-ins, the booked pair and the takeaway guest. Its fill blinks as a group is counted; the
		-- count itself stays to be read.
		if eventBar then
			eventBar.doLabelBlink = false
			eventBar.description = "EVENT_DEMO"
			eventBar.targetValue = self:calcValue("walkIns") + guestsBesideWalkIns
			eventBar.value = 0
			eventBar:activate(false)
		end
		-- The diner's meal comes: her table turns busy.
		local dining = self:getObject("table1")
		if dining then
			dining.plateState = "busy"
		end
		placeLoveMoment(self)
	elseif name == "bell" then
		-- The guest at the desk is done greeting and asks for the bill: the pay icon over him.
		local guest = self:getCharacter("guest")
		local hello = guest and guest.messageDialogs and guest.messageDialogs.hello
		if hello then
			hello:onHide(0)
		end
		if guest then
			guest:createPayIcon()
		end
		-- The bell brings a tip: its amount pops up in gold in the middle of the diner with words that
		-- say what it is, and counts into the score at once; its coin jumps into the HUD's score,
		-- which then counts up.
		local gold = { r = 1, g = 0.85, b = 0.2 }
		self:createScoreFloater({ x = 1024, y = 600, floater = { text = nxf.getText("TEXT_BELL_TIP"), score = 100,
			fontColor = { gold, gold },
			coinJump = { image = "coin_spin:icons", tailEffect = "coin_trail", delay = 300,
				setup = { minHeight = 150, maxHeight = 250, duration = 800, scaleUpDuration = 150,
					scaleDownDuration = 200, startScale = 1, midScale = 2, endScale = 0.5, theFrameTime = 80 } } } })
		-- The diner is done: dirty plates and the exclamation over her table. The guest who had
		-- enough walks out through the door.
		local dining = self:getObject("table1")
		if dining then
			dining.plateState = "dirty"
		end
		local leaver = self:getCharacter("leaver")
		if leaver and taskSystem then
			taskSystem:addTask({ class = "ExitTask", actor = leaver })
		end
		-- The reserved pair that calls with the bell finds no table kept for it: it waits at the
		-- lookout and leaves angry.
	elseif name == "lastOrders" then
		-- Last orders: a takeaway guest comes for a tea at the counter's free line, and the cleaner
		-- wipes the diner's table.
		table.insert(self.groups, spawnGroup(self, { { 96, 1216 } }, false,
			{ place = "counter", checkoutDeskName = "desk" }))
		local dining = self:getObject("table1")
		if cleaner and dining and taskSystem then
			sendHelper(cleaner, dining)
		end
	end
end

-- A helper walks to the object's work position and works there; the object decides how long. A
-- table the cleaner is sent to remembers it until it is clean, so that it does not get him twice.
function sendHelper(helper, target)
	taskSystem:addTask({ class = "WorkTask", actor = helper, target = target })
	if helper == cleaner then
		target.cleanerSent = true
	end
end

-- Any character may work at any object; a table's scenery stays the entertainer's exception.
local objectClass = getClass("Object")
function objectClass:allowWork(character)
	return true
end

-- The demo's reservation product is the one called "reservation"; a table taken with it is marked.
function levelDesc:isReservationProduct(product)
	return product ~= nil and product.name == "#reservation"
end
local tableClass = getClass("Table")
function tableClass:makeReservationWith(tray, product)
	self.hasReservation = true
end
-- Guests sitting down need nothing more of the demo's tables.
function tableClass:onCustomersBeSeated() end

-- A click on a table sends the selected entertainer to its guests, the selected cleaner to wipe
-- it when it is dirty, else the heroine, who hands over what her tray holds of their order once
-- she has done the work queued before it.
function tableClass:onClick()
	local hero = level and level:getCharacter("hero")
	if not hero or not taskSystem then
		return false
	end
	if entertainer and entertainer.selected and self.group then
		entertainer.selected = false
		sendHelper(entertainer, self)
		return true
	end
	if cleaner and cleaner.selected then
		cleaner.selected = false
		if self.plateState == "dirty" then
			-- Sent once: a second wipe of a table cleaned meanwhile would serve its next guests.
			if not (self.cleanerSent and taskSystem:hasAnyTaskFor(cleaner)) then
				sendHelper(cleaner, self)
			end
			return true
		end
	end
	taskSystem:addTask({ class = "WorkTask", actor = hero, target = self, duration = 300 })
	return true
end

-- The floaters of a checkout and of a delivery: the money in gold, a choice tip in silver, the
-- register's and the delivery's bonuses in green, each popping up and climbing over the guests. A
-- bonus is no amount of its own: its floater shows it in its bonus label beside an empty text.
local gold = { r = 1, g = 0.85, b = 0.2 }
local silver = { r = 0.85, g = 0.85, b = 0.9 }
local green = { r = 0.4, g = 0.9, b = 0.4 }
-- Each amount's coin jumps into the HUD's score, which counts it in as it lands: the HUD shows
-- only what has arrived.
local coinJump = { image = "coin_spin:icons", tailEffect = "coin_trail", delay = 300,
	setup = { minHeight = 150, maxHeight = 250, duration = 800, scaleUpDuration = 150, scaleDownDuration = 200,
		startScale = 1, midScale = 2, endScale = 0.5, theFrameTime = 80 } }
checkoutSequence = {
	ySpeed = 48, spacingBetweenFloatersY = 30,
	checkout = { text = "+%s", fontColor = { gold, gold }, scales = { { 0, 1.5 }, { 100, 2.5 } }, coinJump = coinJump },
	checkoutChoiceTip = { text = "+%s", fontColor = { silver, silver }, scales = { { 0, 1.5 }, { 100, 2.5 } },
		coinJump = coinJump },
	register = { text = "", bonus = { text = "+%s", fontColor = { green, green } }, fontColor = { green, green },
		scales = { { 0, 1.5 }, { 100, 2.5 } }, coinJump = coinJump },
}
deliverSequence = {
	ySpeed = 48, spacingBetweenFloatersY = 30,
	fullOrder = { text = "", bonus = { text = "+%s", fontColor = { green, green } }, fontColor = { green, green },
		coinJump = coinJump },
	deliverCombo = { text = "", bonus = { text = "+%s", fontColor = { green, green } }, fontColor = { green, green },
		coinJump = coinJump },
}

-- The value between two {value, result} entries of the list that embrace value, interpolated in
-- a straight line; the first or last result outside them.
function getInterpolatedEmbedValueByValue(list, value)
	if type(list) ~= "table" or #list == 0 then
		return nil
	end
	if value <= list[1][1] then
		return list[1][2]
	end
	for i = 2, #list do
		local low, high = list[i - 1], list[i]
		if value <= high[1] then
			return low[2] + (high[2] - low[2]) * (value - low[1]) / (high[1] - low[1])
		end
	end
	return list[#list][2]
end

-- The task system's hooks. It asks for the opening scene "initScene" once the level is built; a
-- scene is made from the description of that name in the level's animation script, its steps one
-- after the other. Every scene that has played is noted by name.
local function makeScene(system, name)
	for _, description in ipairs(animationsList or {}) do
		if description.name == name then
			local actor = level:getSpriteExt(description.actor)
			if not actor then
				return nil
			end
			-- An exclusive scene holds the level's other characters too, and may be skipped.
			local scene = system:newAnimation({ name = name, exclusive = description.exclusive == true }, { actor })
			local last
			for _, step in ipairs(description.steps) do
				local task = {}
				for key, value in pairs(step) do
					task[key] = value
				end
				task.actor = actor
				last = last and last:atEnd(task) or scene:add(task)
			end
			return scene
		end
	end
	return nil
end

-- What the pass and the tables were handed, delivery by delivery, and how many of each product.
function levelDesc:onDeliver(order, group, names)
	self.delivered = self.delivered or {}
	table.insert(self.delivered, names)
	self.deliveredProducts = self.deliveredProducts or {}
	for _, name in ipairs(names or {}) do
		self.deliveredProducts[name] = (self.deliveredProducts[name] or 0) + 1
	end
end

-- The level hears of everyone placed at a station.
function levelDesc:onEnterStation(station, character)
	self.entered = self.entered or {}
	table.insert(self.entered, station.name .. ":" .. character.name)
end

-- The plates of the demo's tables are the plain "plate" (nil keeps it).
function levelDesc:getDirtyStateImage(customer, settings)
	return nil
end


-- Once the level's objects stand: the walk-in tables find their chairs (the table for two takes
-- its vase too), the counter its bags, and the child sits still.
function levelDesc:onLevelInitialized()
	if mirel then
		mirel:onLevelInitialized()
	end
	for _, name in ipairs(walkInTables) do
		local furniture = self:getObject(name)
		if furniture then
			furniture:cpp_onLevelInitialized()
		end
	end
	for _, name in ipairs({ "desk", "background" }) do
		local desk = self:getDesk(name)
		if desk then
			desk:onLevelInitialized()
		end
	end
end

-- Once the level knows the products it can make, and so their icons, the pass shows its order (on
-- a day that opens with the shop, only after it: before, its balloon would stand empty all day).
function levelDesc:onProductsInitialized()
	local pass = self.gameLayer and self.gameLayer:getChild("pass")
	if pass then
		pass:updateOrderOverhead(false)
	end
end

-- The menu's later products, each at a button of its own on the sideboard between the two tables,
-- there only on the days whose menu names it: tea from the kettle, which boils for the first second
-- and a half of the shift and whistles when it is ready, then cake from the cake stand.
local newProductButtons = {
	{ product = "tea", name = "kettle", image = "kettle_button:level", x = 1280, tipId = "DemoKettle",
		prepareDuration = 1500, availableSound = "SOUND_KETTLE_WHISTLE:sound" },
	{ product = "cake", name = "cakestand", image = "cake_button:level", x = 1152, tipId = "DemoCake" },
}
for i = #newProductButtons, 1, -1 do
	local button = newProductButtons[i]
	if onTheMenu(button.product) then
		local description = { class = "DemoIngredient", name = button.name, image = button.image, x = button.x,
			y = 1056, workPos = { button.x + 48, 1056 + takeBelow }, ingredient = "#" .. button.product,
			availableSound = button.availableSound }
		if button.prepareDuration then
			description.prepareDuration = button.prepareDuration
			description.init = function(self) self.state = "prepare" end
		end
		table.insert(levelDesc.objects, description)
	else
		table.remove(newProductButtons, i)
	end
end

-- The shift has started: what is new in the room is introduced (the level's own step, under its
-- second name), and the child starts playing at her place.
function levelDesc:onShiftStartEnd()
	self:OnShiftStartEnd()
	if mirel then
		mirel:onShiftStartEnd()
	end
	-- A product new on the menu has its tip beside its button, once per player.
	for _, button in ipairs(newProductButtons) do
		local placed = hints and self:getObject(button.name)
		if placed then
			hints:placeDialog({ id = button.tipId, subject = placed, target = placed, showButton = true })
		end
	end
end

function levelDesc:preInitializeLevel()
	-- The table finds its chair, and the diner sits down on it.
	local dining = self:getObject("table1")
	if dining then
		dining:cpp_onLevelInitialized()
	end
	local chair, diner = self:getStation("table1_chair1"), self:getCharacter("diner")
	if chair and diner then
		chair:place(diner)
	end
	-- The staff: also the globals "entertainer" and "cleaner".
	self.entertainer = self:getCharacter("entertainer")
	self.cleaner = self:getCharacter("cleaner")
	for _, helper in ipairs({ entertainer, cleaner }) do
		-- Back to its place when idle.
		function helper:backToWaitPosition()
			taskSystem:addTask({ class = "WalkToTask", actor = self, target = self.waitPosition })
		end
	end
	-- A click on the entertainer picks him (or lets go); the next table clicked gets his act. So
	-- the cleaner: the next table clicked, when dirty, gets wiped.
	function entertainer:onClick()
		self.selected = not self.selected
		return true
	end
	function cleaner:onClick()
		self.selected = not self.selected
		return true
	end
	-- The cleaner is always on duty: the heroine leaves the dirty tables to him.
	function cleaner:isWorkActive()
		return true
	end
	taskSystem.played = {}
	function taskSystem:onTaskStart(task) end
	function taskSystem:onTaskFinish(task) end
	function taskSystem:onTaskCancel(task) end
	function taskSystem:onAnimationStarted(scene) end
	function taskSystem:onAnimationFinished(scene)
		table.insert(self.played, scene.name)
		-- The closing story over (played or skipped), the shift is done.
		if scene.name == "postShift" and level then
			level:endStory(true)
			level:shiftPendingFinish()
		end
	end
	function taskSystem:createAnimation(name, root, params)
		return makeScene(self, name)
	end
end

-- The shift evaluated, the closing story plays; without a heroine to play it the shift is done at once.
function levelDesc:createPostShiftAnimation()
	local story = taskSystem and taskSystem:createAnimation("postShift")
	if story then
		self:startStory(true, true)
	else
		self:shiftPendingFinish()
	end
end

-- The diner's choices between shifts: the corner opens at the first shift, the nook and the lamp
-- (which bring their guests without objects of their own) at the second and the third. The demo
-- makes them at once and the shift starts; a player of the game scene's choice bar makes them
-- through the forecast, where the dancer is introduced.
SKIP_CHOICES = true
choiceDesc = {
	diner = {
		{ upgradeGroup = "corner", shiftId = 1, choice1 = { characterId = "gardener" }, choice2 = { characterId = "dancer" } },
		{ upgradeGroup = "nook", shiftId = 2, choice1 = { characterId = "dancer" }, choice2 = { characterId = "gardener" } },
		{ upgradeGroup = "lamp", shiftId = 3, choice1 = { characterId = "poet" }, choice2 = { characterId = "gardener" } },
	},
}
-- How each guest type likes the heroine's child (below 3 cool, 3 fine, above fond); the demo's
-- guests are dancers.
levelDesc.characterTypes = { gardener = { lovesMirelFactor = 2 }, dancer = { lovesMirelFactor = 3 },
	poet = { lovesMirelFactor = 5 } }
-- Dancers like the sandwich: ordered by one, it carries a choice tip (a silver coin on its slot of
-- the order balloon), paid at the till with the group's money.
levelDesc.productSettings = { ["#bread#cheese"] = { choiceBonus = { dancer = { tip = 5 } } } }
levelDesc.characterToIntroduce = "dancer"

-- The level event's parcel: an event object that, hovered while the shift is played, shows a
-- magnifying glass in place of the pointer (its hot spot the lens's middle). Three clicks on it
-- complete the event; from then on it no longer answers the pointer.
levelDesc.eventDesc.customCursor = { image = "event_cursor:event", x = 24, y = 24, mousePointer = "none" }
table.insert(levelDesc.objects, { class = "EventObject", name = "parcel", image = "event_parcel:event",
	anchor = "center", x = 1350, y = 480, numSteps = 3 })
local releaseOnTheFloor = levelDesc.eventDesc.onMouseUp
levelDesc.eventDesc.onMouseUp = function(self, x, y)
	local parcel = level and level:getObject("parcel")
	if parcel and not self.completed and parcel:isInside(x, y) then
		parcel.stepsDone = parcel.stepsDone + 1
		self.completed = parcel.stepsDone >= parcel.numSteps
		return true
	end
	return releaseOnTheFloor(self, x, y)
end
local objectsInitialized = levelDesc.onLevelInitialized
function levelDesc:onLevelInitialized()
	objectsInitialized(self)
	local parcel = self:getObject("parcel")
	if parcel then
		parcel:onLevelInitialized()
	end
end
