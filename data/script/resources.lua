-- The demo's resources: the pictures tools/demoimages writes at build time, the fonts tools/fontgen
-- renders from DejaVu Sans ("sans" and "title" draw white over a black outline, the "_plain" forms
-- the fill alone), and the script that puts them on the screen (run by the application script's
-- "RunScripts" entry).
resourceList = {
	["gfx/demo/checker.png"] = { class = "Image", id = "checker", sections = "default" },
	["gfx/demo/button.png"] = { class = "Image", id = "button", sections = "default", cols = 4 },
	["gfx/demo/character.png"] = { class = "Image", id = "character", sections = "default" },
	["gfx/demo/panel_tl.png"] = { class = "Image", id = "panel_tl", sections = "default" },
	["gfx/demo/panel_t.png"] = { class = "Image", id = "panel_t", sections = "default" },
	["gfx/demo/panel_tr.png"] = { class = "Image", id = "panel_tr", sections = "default" },
	["gfx/demo/panel_l.png"] = { class = "Image", id = "panel_l", sections = "default" },
	["gfx/demo/panel_c.png"] = { class = "Image", id = "panel_c", sections = "default" },
	["gfx/demo/panel_r.png"] = { class = "Image", id = "panel_r", sections = "default" },
	["gfx/demo/panel_bl.png"] = { class = "Image", id = "panel_bl", sections = "default" },
	["gfx/demo/panel_b.png"] = { class = "Image", id = "panel_b", sections = "default" },
	["gfx/demo/panel_br.png"] = { class = "Image", id = "panel_br", sections = "default" },
	["gfx/demo/cor_tl.png"] = { class = "Image", id = "cor_tl", sections = "default" },
	["gfx/demo/cor_t.png"] = { class = "Image", id = "cor_t", sections = "default" },
	["gfx/demo/cor_tr.png"] = { class = "Image", id = "cor_tr", sections = "default" },
	["gfx/demo/cor_l.png"] = { class = "Image", id = "cor_l", sections = "default" },
	["gfx/demo/cor_c.png"] = { class = "Image", id = "cor_c", sections = "default" },
	["gfx/demo/cor_r.png"] = { class = "Image", id = "cor_r", sections = "default" },
	["gfx/demo/cor_bl.png"] = { class = "Image", id = "cor_bl", sections = "default" },
	["gfx/demo/cor_b.png"] = { class = "Image", id = "cor_b", sections = "default" },
	["gfx/demo/cor_br.png"] = { class = "Image", id = "cor_br", sections = "default" },
	["fonts/sans.lua"] = { class = "Font", id = "sans", sections = "default" },
	["fonts/sans_plain.lua"] = { class = "Font", id = "sans_plain", sections = "default" },
	["fonts/title.lua"] = { class = "Font", id = "title", sections = "default" },
	["fonts/title_plain.lua"] = { class = "Font", id = "title_plain", sections = "default" },
	["script/painters.lua"] = { class = "Lua" },
	["script/demoScene.lua"] = { class = "Lua" },
	-- After every other script: the dialogs name painter blueprints.
	["script/demoDialogs.lua"] = { class = "Lua", exeOrder = 10000 },
}
