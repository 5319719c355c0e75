-- Dialog backgrounds: painter descriptions that dialogs name by key in their "painter" field.
-- The parts are the two sets tools/demoimages writes.
blueprints = blueprints or {}

-- The engine painter: wooden 16-pixel parts, the centre woven tile repeated; a dialog's size
-- snaps to whole edge tiles.
blueprints.panelPainter = {
	class = "DialogPainter",
	section = "default",
	images = { "panel_tl", "panel_t", "panel_tr", "panel_l", "panel_c", "panel_r", "panel_bl", "panel_b", "panel_br" },
}

-- The game's painter: gold edges over one glowing centre picture that reaches 4 units under the
-- side edges and 6 under the top and bottom ones.
blueprints.corPainter = {
	class = "CorPainter",
	section = "default",
	images = { "cor_tl", "cor_t", "cor_tr", "cor_l", "cor_c", "cor_r", "cor_bl", "cor_b", "cor_br" },
	sides_offset_x = 4,
	sides_offset_y = 6,
}
