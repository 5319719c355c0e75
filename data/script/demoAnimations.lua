-- Sprites that move by animate descriptions alone: each begins an animation in the current scene
-- and adds its steps. They stand still while their scene is not on screen.

function animateDemoSprites(scene)
	-- A plate carried round the room on a closed path, without end.
	local plate = scene:newChild{ class = "Sprite", image = "checker:default", anchor = "center", scale = 0.5,
		x = 120, y = 360 }
	plate:beginAnimation("plate round")
	plate:addSequentialAnimation(1, { path = { { 120, 360 }, { 420, 360 }, { 420, 520 }, { 120, 520 } },
		closed = true, smooth = 4, pathLoops = 0, duration = 6000 })

	-- A bell that blinks: fade out, hold, fade back, hold, for ever.
	local bell = scene:newChild{ class = "Sprite", image = "button:default", anchor = "center", x = 620, y = 380 }
	bell:beginAnimation("bell blink")
	bell:addSequentialAnimation(1, { blink = { startAlpha = 1, endAlpha = 0.15, fadeIn = 400, fadeOut = 400,
		fadedIn = 150, fadedOut = 600 } })

	-- A sign that runs through its frames and back again, for ever.
	local sign = scene:newChild{ class = "Sprite", image = "button:default", anchor = "center", x = 620, y = 480 }
	sign:beginAnimation("sign frames")
	sign:addSequentialAnimation(1, { startFrame = 0, frameTime = 250, loops = "forever", type = "pingpong" })

	-- A fly that circles the lamp on a wave, growing and shrinking its round.
	local fly = scene:newChild{ class = "Sprite", image = "character:default", anchor = "center", scale = 0.35,
		x = 860, y = 420 }
	fly:beginAnimation("fly wave")
	fly:addSequentialAnimation(1, { wave = { x = 860, y = 420, amplitudeStart = 30, amplitudeEnd = 70, angleStart = 0,
		angleEnd = 720, amplitudeDuration = 4000, angleDuration = 4000, loops = 0 } })
end

-- Level sprites that choose their pictures by name: each combines its base look "cook" with the
-- animation it is asked for and its traits, and shows the first combination the section holds. Each
-- is labelled with the name it chose.
function addDemoCooks(scene)
	local function cook(name, x)
		return scene:newChild{ class = "SpriteExt", name = name, baseAnimation = "cook", defaultSection = "default",
			defaultAnimation = "walk", defaultCycles = -1, defaultFrameTime = 160, anchor = "bottom", x = x, y = 690 }
	end
	local function label(sprite)
		scene:newChild{ class = "Label", font = "sans", text = sprite.animationFull, anchor = "top", x = sprite.x,
			y = 696 }
	end
	-- Walks on its own: "cook" and "walk" make cook_walk.
	local walking = cook("walking cook", 110)
	label(walking)
	-- A happy mood joins the name: cook_walk_happy is chosen over cook_walk.
	local happy = cook("happy cook", 320)
	happy:setAppearance{ "mood", "happy" }
	label(happy)
	-- Asked to go left, it looks up "right" and shows it mirrored.
	local turning = cook("turning cook", 960)
	turning.allowAutoHorizontalFlip = true
	turning:playAnimation("left")
	turning.currentCycles = -1
	label(turning)
end
