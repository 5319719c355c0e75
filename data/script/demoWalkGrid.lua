-- The kitchen's floor as walkers see it: a walk grid made by its class name, its extent filled
-- with tiles, and the cells that its obstacle rows close (bit 0, which a level stamps as occupied)
-- drawn as dark blocks. The grid's own properties place the blocks.

-- One row of hexadecimal cell flags per grid row, written as a level description writes them.
local floorFlags = {
	"0 0 0 0 0 0 0 0",
	"0 1 1 0 0 1 0 0",
	"0 0 1 0 2 1 1 0",
	"0 0 0 0 0 0 4 0",
}

function addDemoWalkGrid(scene)
	local grid = scene:newChild{ class = "Grid", name = "kitchenFloor", gridWidth = 8, gridHeight = 4,
		cellWidth = 24, cellHeight = 24, x = 700, y = 580, draw = "color", color = { r = 0.85, g = 0.8, b = 0.65 } }
	for row, text in ipairs(floorFlags) do
		local column = 0
		for field in text:gmatch("%x+") do
			local flags = tonumber(field, 16)
			if flags % 2 == 1 and grid:isValid(column, row - 1) then
				grid:newChild{ class = "Sprite", draw = "color", color = { r = 0.3, g = 0.2, b = 0.15 },
					x = column * grid.cellWidth + 1, y = (row - 1) * grid.cellHeight + 1,
					width = grid.cellWidth - 2, height = grid.cellHeight - 2 }
			end
			column = column + 1
		end
	end
	return grid
end
