-- The windowed frame can be resized and maximised by the player.
RESIZE_WINDOW = true

-- The menus' scenes are drawn for four to three: 2048 x 1536 units (the showcase's 1024 x 768 at
-- twice the size). A wider window is less tall in units, so such a scene is made smaller to keep
-- its whole height on the screen, and stands in the middle across. A scene names what this makes
-- as its "layout", which runs as it shows and whenever the window changes its size.
function fitToScreen(scale)
	scale = scale or 1
	return function(scene)
		local fit = math.min(1, nxf.getUnitHeight() / 1536)
		scene.scale = scale * fit
		scene.x = (nxf.getUnitWidth() - 2048 * fit) / 2
	end
end
