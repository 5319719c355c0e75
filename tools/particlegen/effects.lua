-- The demo's particle effects, written into particles/effects.pyro by nx2_particlegen.
--
-- Frames are drawn by the generator: draw = "dot" (soft round falloff), "star" (five points),
-- "ring", "twinkle" (a cross; step 0 to 3 grows and turns it) or "flat" (one colour); size in
-- pixels, color = {r, g, b, a} in 0 to 255, format = "png", "tga" (topDown = true for top-down rows)
-- or "jpeg".
--
-- Curves are given by number as lists of {time, value} keys (smooth = true for smooth blending);
-- a curve left out is the single key {0, 0}. Values and flags by number likewise. A layer's
-- color is a list of {time, red, green, blue, alpha} keys in 0 to 1 (repeat, random); additive
-- and sourceAlpha are the two blend flags (destination one, source alpha).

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
					curves = { [1] = { { 0, 1 } }, [2] = { { 0, 80 }, { 1, 20 }, smooth = true }, [3] = { { 0, 12 } } },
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
		{
			name = "demo_glow",
			curves = { [1] = { { 0, 6 } } },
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
