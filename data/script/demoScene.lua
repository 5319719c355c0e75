-- The demo's scenes: "egg", the engine's showcase that the main menu's hidden clicks lead to, and
-- "kitchen", a second one; the "0" key (or the button at the bottom) goes from one to the other
-- through the "fade" transition, which darkens the screen, shows a loading line and a walking cook,
-- and empties the scene it leaves, so going back makes that scene afresh. Both are laid out on
-- 1024 x 768 and drawn twice that size, filling the game's 2048 x 1536 units. The end-to-end test
-- samples the pixels where these scripts put things; keep the two in step.
scenes = scenes or {}

-- The scene the button leads to from each scene.
local nextScene = { egg = "kitchen", kitchen = "egg" }

-- Leaves for the other scene, made afresh when the fade emptied it.
function goToNextScene(from)
	if transition then
		return
	end
	local name = nextScene[from]
	if not nxf.getScene(name) then
		nxf.createScene(name)
	end
	if scenes.fade then
		nxf.setTransition("fade")
	end
	nxf.gotoScene(name)
end

-- The button at the bottom of both scenes, fired by a click or by the "0" key (in front
-- of the name field, which would take every key while it has the focus).
local function addSceneButton(scene, from)
	local button = scene:newChild{ class = "Button", name = "nextScene", image = "button:default", x = 464, y = 712,
		fireKey = { "0" }, label = { class = "Label", font = "sans", text = "Next" } }
	function button:onClick()
		goToNextScene(from)
	end
end

-- The first picture: what the scene shows the first time it is shown.
local function buildDemoScene(scene)
	-- The engine draws every frame over the last one: a background fills the screen first.
	scene:newChild{ class = "Sprite", draw = "color", color = { r = 0.125, g = 0.125, b = 0.1875 }, x = -256, width = 1536,
		height = 768 }

	-- Top left: a plain checker, placed by its top-left corner.
	scene:newChild{ class = "Sprite", image = "checker:default", x = 32, y = 32 }

	-- The same checker turned by 45 degrees about its centre.
	scene:newChild{ class = "Sprite", image = "checker:default", anchor = "center", x = 200, y = 100, rotation = 45 }

	-- Both frames of the button; the second at half alpha over the background.
	scene:newChild{ class = "Sprite", image = "button:default", x = 320, y = 40 }
	scene:newChild{ class = "Sprite", image = "button:default", currentFrame = 1, alpha = 0.5, x = 320, y = 100 }

	-- A character added onto a checker twice its size: light cells saturate, dark ones brighten.
	scene:newChild{ class = "Sprite", image = "checker:default", scale = 2, x = 480, y = 32 }
	scene:newChild{ class = "Sprite", image = "character:default", blendMode = "additive", anchor = "bottom",
		x = 544, y = 152 }

	-- A window: a checker twice its size whose clip rectangle (its own area) cuts its children,
	-- characters standing on its lower edge with their heads over its top edge: one plain, one
	-- flipped, a third half past its right edge.
	local window = scene:newChild{ class = "Sprite", image = "checker:default", scale = 2, x = 96, y = 300 }
	window.clipRect = { x = 96, y = 300, width = 128, height = 128 }
	window:newChild{ class = "Sprite", image = "character:default", anchor = "bottom", x = 20, y = 64 }
	window:newChild{ class = "Sprite", image = "character:default", anchor = "bottom", flipHorizontal = true,
		x = 44, y = 64 }
	window:newChild{ class = "Sprite", image = "character:default", anchor = "bottom", x = 64, y = 64 }

	-- Characters of all sizes and turns, for the eye.
	for i = 0, 5 do
		scene:newChild{ class = "Sprite", image = "character:default", anchor = "center", x = 400 + i * 90, y = 420,
			rotation = i * 30, scale = 0.6 + i * 0.2, alpha = 1 - i * 0.12 }
	end

	-- Text: a title in the large font with its fill tinted gold, a paragraph wrapped at word breaks
	-- to a width, and a line cut with an ellipsis where its width ends.
	scene:newChild{ class = "Label", font = "title", text = "Welcome to the diner", x = 32, y = 486,
		color0 = { r = 1, g = 0.85, b = 0.3 } }
	scene:newChild{ class = "Label", font = "sans", wrapStyle = "word", maxWidth = 400, x = 520, y = 484,
		text = "Seat the guests, take their orders and bring each dish while it is hot: happy guests tip well." }
	scene:newChild{ class = "Label", font = "sans", wrapStyle = "truncate", maxWidth = 300, x = 32, y = 700,
		text = "This line is far too long for the room it is given" }

	-- The scene's own animations: they stand still while the scene is not on screen.
	local animations = nxf.anim.animation(scene)

	-- A sign whose outline (text layer 1) a modifier keeps glowing from black to orange and back.
	local sign = scene:newChild{ class = "Label", font = "sans", text = "Now serving", x = 520, y = 610 }
	animations:add{ class = "ModifierFraction", duration = 1600, repeatCount = 0,
		calcFraction = function(self, t)
			local glow = t < 0.5 and 2 * t or 2 - 2 * t
			sign:setLayerColor({ r = glow, g = 0.45 * glow, b = 0 }, 1)
			return glow
		end }

	-- A spinning button, to show frames running.
	local spinner = scene:newChild{ class = "Sprite", image = "button:default", anchor = "center", x = 800, y = 640 }
	spinner.onTick = function(self, ms)
		self.rotation = self.rotation + ms * 0.09
	end

	-- ... and breathes: a script step that never finishes fades it in and out.
	local breathing = 0
	animations:add(function(self, ms)
		breathing = (breathing + ms) % 2000
		spinner.alpha = 0.55 + 0.45 * math.cos(breathing / 1000 * math.pi)
	end)

	-- A push button with all four frames (normal, hovered, pressed, disabled) and a caption that lights
	-- up with it: it shrinks a little while held, and the line beside it counts its clicks.
	local clickCount = scene:newChild{ class = "Label", name = "demoClickCount", font = "sans",
		text = "Not clicked yet", x = 210, y = 606 }
	local pushButton = scene:newChild{ class = "Button", name = "demoButton", image = "button:default", x = 96, y = 600,
		highlightAlpha = 0.25, downScale = 0.95, clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "sans", text = "Press me",
			normal = { color0 = { r = 1, g = 1, b = 1 } }, highlight = { color0 = { r = 1, g = 0.9, b = 0.4 } } } }
	local clicks = 0
	function pushButton:onClick()
		clicks = clicks + 1
		clickCount.text = "Clicked " .. clicks .. (clicks == 1 and " time" or " times")
	end

	-- Top right: a name field that has the focus from the start and takes at most 12 characters
	-- (type, edit, select with Shift or the mouse, copy, cut and paste), under its caption.
	scene:newChild{ class = "LabelInput", name = "demoNameField", x = 680, y = 230,
		label = { class = "Label", font = "sans" },
		caption = { class = "Label", font = "sans_plain", text = "Your name:", y = -30 },
		cursorImage = "caret", section = "default", cursorY = 2, durationOn = 450, durationOff = 350,
		text = "Chef", maxLength = 12, focused = true }

	-- ... and a sign whose letters a script step keeps wobbling, each after its own neighbour.
	local soup = scene:newChild{ class = "LabelLetters", name = "demoSoup", font = "title", text = "Hot soup!",
		x = 680, y = 56 }
	local wobbleTime = 0
	animations:add(function(self, ms)
		wobbleTime = (wobbleTime + ms) % 60000
		local container = soup:firstChild()
		local letter = container and container:firstChild()
		while letter do
			if not letter.obsolete then
				letter.rotation = 12 * math.sin(wobbleTime / 160 + letter.x / 18)
			end
			letter = letter.sibling
		end
	end)

	-- A short video at half size: colour blocks over a strip that a white bar crosses in its three
	-- seconds, with a tone; its last picture stays.
	scene:newChild{ class = "TheoraVideo", name = "demoVideo", file = "video/demo.ogv", x = 250, y = 250,
		scale = 0.5 }

	-- Particle effects from their descriptions, at twice their size: a burst of sparks with trails
	-- under the buttons, which leaves the scene once its last spark has faded, and rings glowing
	-- over a plate at the left, which start again whenever they have faded.
	scene:newChild{ class = "ParticleEffect", name = "demoSparks", library = "effects", section = "particles",
		emitter = "demo_burst", x = 330, y = 665, scale = 2, play = true }
	scene:newChild{ class = "ParticleEffect", name = "demoGlow", library = "effects:particles", emitter = "demo_glow",
		x = 160, y = 215, scale = 2, loop = true }

	-- The scroll panel and the fader (demoScroll.lua).
	addDemoScroll(scene)

	addSceneButton(scene, "egg")
	-- The dialogs go in front of everything else (demoDialogs.lua).
	openDemoDialogs(scene)

	-- A quiet ambience under the showcase, as a named loop that goes on into the kitchen.
	nxf.loopSound("SOUND_AMBIENCE:sound")
end

-- The second picture: a kitchen wall with the cook in front of it.
local function buildKitchenScene(scene)
	scene:newChild{ class = "Sprite", draw = "color", color = { r = 0.35, g = 0.2, b = 0.12 }, x = -256, width = 1536,
		height = 768 }
	for i = 0, 7 do
		scene:newChild{ class = "Sprite", image = "checker:default", x = 32 + i * 124, y = 160 }
	end
	scene:newChild{ class = "Label", font = "title", text = "The kitchen", x = 32, y = 40,
		color0 = { r = 1, g = 0.95, b = 0.85 } }
	scene:newChild{ class = "Label", font = "sans", text = "Press 0 to go back to the dining room.", x = 32, y = 110 }
	-- The day's special types itself out, a letter every 90 ms, holds, and starts again.
	local special = scene:newChild{ class = "TypeLabel", font = "sans", text = "Today's special: onion soup",
		x = 560, y = 56 }
	local typing = 0
	special.characterIndex = 0
	special.onTick = function(self, ms)
		typing = (typing + ms) % 4000
		self.characterIndex = typing / 90
	end
	scene:newChild{ class = "Sprite", name = "cook", image = "character:default", anchor = "bottom", scale = 3,
		x = 512, y = 600 }
	-- A plate, a bell, a sign and a fly moved by animate descriptions (demoAnimations.lua).
	animateDemoSprites(scene)
	-- The floor's walk grid with its closed cells (demoWalkGrid.lua).
	addDemoWalkGrid(scene)
	-- Three cooks that pick their walking pictures by name (demoAnimations.lua).
	addDemoCooks(scene)
	-- Crates with a stock and a highlight, and a cook with idle animations (demoObjects.lua).
	addDemoObjects(scene)
	addSceneButton(scene, "kitchen")
end

-- Each scene fills itself the first time it is shown; a scene the fade emptied is made anew.
local function filledOnShow(build)
	return function(self)
		if not self.filled then
			self.filled = true
			build(self)
		end
	end
end

-- Game scenes: each visit makes the scene anew, and closing the window asks first.
scenes.egg = { class = "CorScene", width = 1024, height = 768, scale = 2, layout = fitToScreen(2),
	onShow = filledOnShow(buildDemoScene) }
scenes.kitchen = { class = "CorScene", width = 1024, height = 768, scale = 2, layout = fitToScreen(2),
	onShow = filledOnShow(buildKitchenScene) }

-- Black over the old scene, a loading line with running dots and a cook at the bottom right.
scenes.fade = { class = "FadeBlackTransition", time = 400, showDelay = 200, showTime = 600, scale = 2,
	children = {
		{ class = "Label", name = "LOADING_LABEL", font = "sans", text = "Loading", x = 448, y = 372 },
		{ class = "Sprite", name = "LOADING_SPRITE", image = "character:default", anchor = "bottom", x = 960, y = 740 },
	} }
