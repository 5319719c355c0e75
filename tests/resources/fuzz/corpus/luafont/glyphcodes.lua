font = {chars = {
	{c = 1e30, width = 7},
	{c = 0/0, width = 7},
	{c = -1e999, width = 7},
	{c = 66, width = 8, ix = 1e30, iy = 0/0},
}}
