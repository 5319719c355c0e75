-- Level objects on the kitchen's shelf. A crate of flour restocks one portion at a time: its stock
-- goes up at once, the pips over it follow a moment later with a stock sound that rises as the
-- crate fills, and a full crate is emptied in one go. A crate of onions lights up under its additive
-- highlight every other second, as an object does while the pointer is over it. A cook at rest
-- plays its idle animations: a walk on the spot or a look to the right ("nap" it cannot play, so it
-- is left out), with no level's timeouts to wait for in between.

function addDemoObjects(scene)
	local function crate(name, x)
		return scene:newChild{ class = "Object", name = name, baseAnimation = "crate", defaultSection = "default",
			anchor = "bottom", x = x, y = 316 }
	end
	-- The scene's own steps: they stand still while the scene is not on screen.
	local animations = nxf.anim.animation(scene)

	local flour = crate("flour crate", 700)
	flour.maxStock = 5
	flour.stock = 0
	flour.stockPos = { 0, -56 }
	-- The pips are the display: nothing else needs telling.
	function flour:onDisplayStockChange() end
	local restock = 0
	animations:add(function(self, ms)
		restock = restock + ms
		if restock < 700 then
			return
		end
		restock = 0
		if flour.stock >= flour.maxStock then
			flour:decStock{ flour.maxStock, true }
		elseif flour.stock == flour.displayStock then
			flour:incStock(1)
		else
			flour:incDisplayStock(1)
		end
	end)

	local onions = crate("onion crate", 790)
	local glow = 0
	animations:add(function(self, ms)
		glow = (glow + ms) % 2000
		onions.highlighted = glow < 1000
	end)

	local cook = scene:newChild{ class = "Object", name = "idle cook", baseAnimation = "cook",
		defaultSection = "default", anchor = "bottom", x = 890, y = 316 }
	cook.idleAnimations = { { a = "walk", c = 2, f = 140 }, { a = "right", c = 1, f = 200 }, { a = "nap" } }
	cook.playIdleAnimations = true
end
