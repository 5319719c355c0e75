-- The demo's resources: the pictures tools/demoimages writes at build time, the fonts tools/fontgen
-- renders from DejaVu Sans ("sans" and "title" draw white over a black outline, the "_plain" forms
-- the fill alone), and the script that puts them on the screen (run by the application script's
-- "RunScripts" entry).
resourceList = {
	["gfx/demo/checker.png"] = { class = "Image", id = "checker", sections = "default" },
	["gfx/demo/button.png"] = { class = "Image", id = "button", sections = "default", cols = 4 },
	["gfx/demo/character.png"] = { class = "Image", id = "character", sections = "default" },
	["fonts/sans.lua"] = { class = "Font", id = "sans", sections = "default" },
	["fonts/sans_plain.lua"] = { class = "Font", id = "sans_plain", sections = "default" },
	["fonts/title.lua"] = { class = "Font", id = "title", sections = "default" },
	["fonts/title_plain.lua"] = { class = "Font", id = "title_plain", sections = "default" },
	["script/demoScene.lua"] = { class = "Lua" },
}
