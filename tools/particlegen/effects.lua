-- The demo's particle effects, written into particles/effects.pyro by nx2_particlegen.
--
-- Frames are drawn by the generator: draw = "dot" (soft round falloff), "star" (five points),
-- "ring", "twinkle" (a cross; step 0 to 3 grows and turns it) or "flat" (one colour); size in
-- pixels, color = {r, g, b, a} in 0 to 255, format = "png", "tga" (topDown = true for top-down rows)
-- or "jpeg".
--
-- Curves are given by number as lists of {time, value} keys (smooth = true for smooth blending);
-- a curve left out is the single key {0, 0}, except layer curves 4, 9 and 10 (factors), which are
-- {0, 1}. Values and flags by number likewise. A layer's color is a list of {time, red, green, blue,
-- alpha} keys in 0 to 1 (repeat, random); additive and sourceAlpha are the two blend flags
-- (destination one, source alpha).
--
-- What the particle layer makes of the curves (times in seconds, "emitter time" since the start,
-- "life share" a particle's age over its life):
--   emitter 1: particles per second per layer, over emitter time; emitter 2: emission time (read
--   at 0; 0 emits for ever); emitter 3: radius of the start disc;
--   layer 1: life; 2: speed; 3: size; 5: direction in degrees (0 up, clockwise); 6: spread in
--   degrees; 7: spin in degrees per second (all at birth, over emitter time); 4: size factor,
--   8: gravity downwards, 9: alpha factor (over the life share); 10: rate factor.

-- A burst: rate particles a second for duration seconds from one layer of the shape.
local function burst(name, shape, colors, o)
	return {
		name = name,
		values = { [9] = 0 },
		curves = { [1] = { { 0, o.rate } }, [2] = { { 0, o.duration } }, [3] = { { 0, o.radius or 4 } } },
		layers = {
			{
				name = name, shape = shape, additive = o.additive, sourceAlpha = true,
				color = colors,
				curves = {
					[1] = { { 0, o.life } }, [2] = { { 0, o.speed } }, [3] = { { 0, o.size } },
					[4] = o.grow or { { 0, 1 } }, [5] = { { 0, o.direction or 0 } }, [6] = { { 0, o.spread or 360 } },
					[7] = { { 0, o.spin or 0 } }, [8] = { { 0, o.gravity or 0 } },
					[9] = { { 0, 1 }, { 0.7, 1 }, { 1, 0 } },
				},
			},
		},
	}
end

local gold = { { 0, 1, 0.95, 0.6, 1 }, { 1, 1, 0.75, 0.2, 1 } }
local white = { { 0, 1, 1, 1, 1 } }
local pink = { { 0, 1, 0.6, 0.8, 1 }, { 1, 1, 0.3, 0.5, 1 } }
local blue = { { 0, 0.6, 0.8, 1, 1 }, { 1, 0.9, 0.95, 1, 1 } }
local rainbow = { { 0, 1, 0.4, 0.4, 1 }, { 0.33, 1, 1, 0.4, 1 }, { 0.66, 0.4, 0.8, 1, 1 }, { 1, 1, 0.5, 1, 1 },
	random = true }

return {
	mesh = {
		bitmaps = {
			{ id = 1, name = "plate", draw = "flat", size = 8, color = { 240, 220, 160 } },
		},
		materials = {
			{ id = 1, map = 1 },
		},
		objects = {
			-- A flat square of two triangles, 20 units across.
			{
				id = 1, name = "square", material = 1,
				vertices = { { -10, -10, 0 }, { 10, -10, 0 }, { 10, 10, 0 }, { -10, 10, 0 } },
				faces = { { 0, 1, 2 }, { 0, 2, 3 } },
				uv = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } },
				uvFaces = { { 0, 1, 2 }, { 0, 2, 3 } },
			},
		},
		instances = {
			{ id = 1, object = 1 },
		},
	},

	shapes = {
		{ name = "soft_dot", id = 1, frames = { { draw = "dot", size = 32 } } },
		{ name = "star", id = 2, frames = { { draw = "star", size = 32, color = { 255, 240, 160 } } } },
		{ name = "ring", id = 3, frames = { { draw = "ring", size = 32, format = "tga" } } },
		{
			name = "twinkle", id = 4, rate = 8, loop = 0,
			frames = {
				{ draw = "twinkle", size = 16, step = 0 },
				{ draw = "twinkle", size = 16, step = 1 },
				{ draw = "twinkle", size = 16, step = 2 },
				{ draw = "twinkle", size = 16, step = 3 },
			},
		},
		{ name = "glow", id = 5, frames = { { draw = "flat", size = 16, color = { 255, 200, 80 }, format = "jpeg" } } },
	},

	emitters = {
		{
			name = "demo_burst",
			values = { [9] = 0 },
			curves = { [1] = { { 0, 40 }, { 0.3, 0 } }, [2] = { { 0, 0.3 } } },
			layers = {
				{
					name = "sparks", shape = 1, additive = true, sourceAlpha = true,
					color = { { 0, 1, 0.9, 0.6, 1 }, { 1, 1, 0.5, 0.2, 0 } },
					curves = { [1] = { { 0, 1 } }, [2] = { { 0, 80 }, { 1, 20 }, smooth = true }, [3] = { { 0, 12 } },
						[6] = { { 0, 360 } } },
					sub = {
						{
							name = "trail",
							curves = { [1] = { { 0, 10 } } },
							layers = {
								{
									name = "trail_dots", shape = 4, sourceAlpha = true,
									color = { { 0, 1, 1, 1, 0.8 }, { 1, 1, 1, 1, 0 } },
									curves = { [1] = { { 0, 0.4 } }, [3] = { { 0, 6 } } },
								},
							},
						},
					},
				},
				{
					name = "stars", shape = 2, sourceAlpha = true,
					color = { { 0, 1, 1, 1, 1 }, { 0.5, 1, 0.9, 0.5, 1 }, { 1, 1, 1, 1, 0 }, random = true },
					curves = { [1] = { { 0, 0.8 } }, [3] = { { 0, 16 }, { 1, 4 } } },
				},
			},
		},
		-- The game's effects, each a short burst (one that never ended would never leave its node).
		burst("fairy_trail", 1, pink, { rate = 60, duration = 3, life = 0.8, speed = 10, size = 10, gravity = 20 }),
		burst("flashing", 4, white, { rate = 30, duration = 0.5, life = 0.5, speed = 20, size = 14, radius = 30 }),
		burst("sparkle_table", 4, gold, { rate = 12, duration = 0.4, life = 0.7, speed = 15, size = 12, radius = 20 }),
		burst("sparkle_cloud", 2, gold, { rate = 80, duration = 0.4, life = 1, speed = 60, size = 14, spin = 90,
			radius = 30 }),
		burst("got_target", 2, gold, { rate = 150, duration = 0.2, life = 0.8, speed = 120, size = 16, spin = 180 }),
		burst("got_expert", 2, rainbow, { rate = 200, duration = 0.25, life = 1, speed = 140, size = 18, spin = 180 }),
		burst("shop_bought", 1, gold, { rate = 120, duration = 0.2, life = 0.7, speed = 100, size = 14,
			additive = true }),
		burst("target_reached", 2, gold, { rate = 200, duration = 0.3, life = 1.2, speed = 160, size = 20,
			gravity = 60, spin = 120 }),
		burst("expert_reached", 2, rainbow, { rate = 250, duration = 0.3, life = 1.2, speed = 180, size = 20,
			gravity = 60, spin = 120 }),
		burst("event_done_blast", 3, blue, { rate = 60, duration = 0.2, life = 0.6, speed = 90, size = 24,
			additive = true, grow = { { 0, 0.5 }, { 1, 2 } } }),
		-- Sent out as long as the unlock presentation shows, which removes it with its last step.
		burst("fairy_dust", 1, pink, { rate = 80, duration = 1.5, life = 1, speed = 30, size = 10, gravity = 40,
			radius = 40 }),
		-- A love moment's star trail emits for as long as its star flies; the love moment switches it off.
		burst("star_trail", 2, gold, { rate = 50, duration = 0, life = 0.7, speed = 8, size = 12, spin = 90 }),
		-- A floater's coin: a burst where it leaves, and a trail that follows it until it lands.
		burst("deliver_bonus_start", 2, gold, { rate = 120, duration = 0.15, life = 0.5, speed = 80, size = 12,
			spin = 180 }),
		burst("coin_trail", 1, gold, { rate = 60, duration = 0, life = 0.4, speed = 6, size = 10 }),
		-- Drifts over the love moment's photo for as long as it shows; the love moment removes it.
		burst("eye_dust", 1, white, { rate = 40, duration = 0, life = 0.6, speed = 25, size = 8, radius = 10 }),
		burst("mirel_heart_gain", 1, pink, { rate = 100, duration = 0.3, life = 0.9, speed = 70, size = 14,
			direction = 0, spread = 90, gravity = 30 }),
		burst("treat_blast", 2, rainbow, { rate = 150, duration = 0.2, life = 0.8, speed = 110, size = 14,
			spin = 200 }),
		{
			name = "demo_glow",
			curves = { [1] = { { 0, 6 } }, [2] = { { 0, 2 } } },
			layers = {
				{
					name = "rings", shape = 3, additive = true,
					color = { { 0, 1, 1, 1, 0.6 }, { 1, 1, 1, 1, 0 } },
					curves = { [1] = { { 0, 1.2 } }, [3] = { { 0, 8 }, { 1, 40 } } },
				},
				{
					name = "glow", shape = 5,
					color = { { 0, 1, 1, 1, 0.5 } },
					curves = { [1] = { { 0, 0.6 } }, [3] = { { 0, 20 } } },
					meshes = { { instance = 1, weight = 1 } },
				},
			},
		},
	},
}
