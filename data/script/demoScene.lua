-- The first picture: sprites made by script on the game tree. The end-to-end test samples the
-- pixels where this script puts them; keep the two in step.

-- The engine draws every frame over the last one: a background fills the screen first.
gameTree:newChild{ class = "Sprite", draw = "color", color = { r = 0.125, g = 0.125, b = 0.1875 }, width = 1024,
	height = 768 }

-- Top left: a plain checker, placed by its top-left corner.
gameTree:newChild{ class = "Sprite", image = "checker:default", x = 32, y = 32 }

-- The same checker turned by 45 degrees about its centre.
gameTree:newChild{ class = "Sprite", image = "checker:default", anchor = "center", x = 200, y = 100, rotation = 45 }

-- Both frames of the button; the second at half alpha over the background.
gameTree:newChild{ class = "Sprite", image = "button:default", x = 320, y = 40 }
gameTree:newChild{ class = "Sprite", image = "button:default", currentFrame = 1, alpha = 0.5, x = 320, y = 100 }

-- A character added onto a checker twice its size: light cells saturate, dark ones brighten.
gameTree:newChild{ class = "Sprite", image = "checker:default", scale = 2, x = 480, y = 32 }
gameTree:newChild{ class = "Sprite", image = "character:default", blendMode = "additive", anchor = "bottom",
	x = 544, y = 152 }

-- A window: a checker twice its size whose clip rectangle (its own area) cuts its children,
-- characters standing on its lower edge with their heads over its top edge: one plain, one
-- flipped, a third half past its right edge.
local window = gameTree:newChild{ class = "Sprite", image = "checker:default", scale = 2, x = 96, y = 300 }
window.clipRect = { x = 96, y = 300, width = 128, height = 128 }
window:newChild{ class = "Sprite", image = "character:default", anchor = "bottom", x = 20, y = 64 }
window:newChild{ class = "Sprite", image = "character:default", anchor = "bottom", flipHorizontal = true,
	x = 44, y = 64 }
window:newChild{ class = "Sprite", image = "character:default", anchor = "bottom", x = 64, y = 64 }

-- Characters of all sizes and turns, for the eye.
for i = 0, 5 do
	gameTree:newChild{ class = "Sprite", image = "character:default", anchor = "center", x = 400 + i * 90, y = 420,
		rotation = i * 30, scale = 0.6 + i * 0.2, alpha = 1 - i * 0.12 }
end

-- Text: a title in the large font with its fill tinted gold, a paragraph wrapped at word breaks
-- to a width, and a line cut with an ellipsis where its width ends.
gameTree:newChild{ class = "Label", font = "title", text = "Welcome to the diner", x = 32, y = 486,
	color0 = { r = 1, g = 0.85, b = 0.3 } }
gameTree:newChild{ class = "Label", font = "sans", wrapStyle = "word", maxWidth = 400, x = 520, y = 484,
	text = "Seat the guests, take their orders and bring each dish while it is hot: happy guests tip well." }
gameTree:newChild{ class = "Label", font = "sans", wrapStyle = "truncate", maxWidth = 300, x = 32, y = 700,
	text = "This line is far too long for the room it is given" }

-- A sign whose outline (text layer 1) a modifier keeps glowing from black to orange and back.
local sign = gameTree:newChild{ class = "Label", font = "sans", text = "Now serving", x = 216, y = 602 }
nxf.animTree:add{ class = "ModifierFraction", duration = 1600, repeatCount = 0,
	calcFraction = function(self, t)
		local glow = t < 0.5 and 2 * t or 2 - 2 * t
		sign:setLayerColor({ r = glow, g = 0.45 * glow, b = 0 }, 1)
		return glow
	end }

-- A spinning button, to show frames running.
local spinner = gameTree:newChild{ class = "Sprite", image = "button:default", anchor = "center", x = 800, y = 640 }
local previousTick = gameTree.onTick
gameTree.onTick = function(self, ms)
	spinner.rotation = spinner.rotation + ms * 0.09
	if previousTick then
		previousTick(self, ms)
	end
end

-- ... and breathes: a script step on the animation tree that never finishes fades it in and out.
local breathing = 0
nxf.animTree:add(function(self, ms)
	breathing = (breathing + ms) % 2000
	spinner.alpha = 0.55 + 0.45 * math.cos(breathing / 1000 * math.pi)
end)

-- A push button with all four frames (normal, hovered, pressed, disabled) and a caption that lights
-- up with it: it shrinks a little while held, and the line beside it counts its clicks.
local clickCount = gameTree:newChild{ class = "Label", name = "demoClickCount", font = "sans", text = "Not clicked yet",
	x = 210, y = 606 }
local pushButton = gameTree:newChild{ class = "Button", name = "demoButton", image = "button:default", x = 96, y = 600,
	highlightAlpha = 0.25, downScale = 0.95, clickSound = "SOUND_BUTTON", soundSection = "default",
	label = { class = "Label", font = "sans", text = "Press me",
		normal = { color0 = { r = 1, g = 1, b = 1 } }, highlight = { color0 = { r = 1, g = 0.9, b = 0.4 } } } }
local clicks = 0
function pushButton:onClick()
	clicks = clicks + 1
	clickCount.text = "Clicked " .. clicks .. (clicks == 1 and " time" or " times")
end

-- A quiet ambience under the scene, as a named loop.
nxf.loopSound("SOUND_AMBIENCE:sound")

-- Top right: a name field that has the focus from the start and takes at most 12 characters
-- (type, edit, select with Shift or the mouse, copy, cut and paste), under its caption.
gameTree:newChild{ class = "LabelInput", name = "demoNameField", x = 680, y = 230,
	label = { class = "Label", font = "sans" },
	caption = { class = "Label", font = "sans_plain", text = "Your name:", y = -30 },
	cursorImage = "caret", section = "default", cursorY = 2, durationOn = 450, durationOff = 350,
	text = "Chef", maxLength = 12, focused = true }

-- ... and a sign whose letters a script step keeps wobbling, each after its own neighbour.
local soup = gameTree:newChild{ class = "LabelLetters", name = "demoSoup", font = "title", text = "Hot soup!",
	x = 680, y = 56 }
local wobbleTime = 0
nxf.animTree:add(function(self, ms)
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
