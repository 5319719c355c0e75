font = {charspacing = 1.5, baseline = 9, spacewidth = 6, chars = {
	{c = 65, width = 10, sw = 9, sh = 12, bx = 1, by = 2, ix = 3, iy = 4, sx = 5, sy = 6},
	{c = 86, width = 9},
	{c = 0x416, width = 12},
},
newkerning = {{width = -2, chars = {"AV", "#416;A", "#zz;"}}},
manualkerning = {{width = 1, chars = {"VA"}}}}
