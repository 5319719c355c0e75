-- The demo's resources: the pictures tools/demoimages writes at build time, and the script that
-- puts them on the screen (run by the application script's "RunScripts" entry).
resourceList = {
	["gfx/demo/checker.png"] = { class = "Image", id = "checker", sections = "default" },
	["gfx/demo/button.png"] = { class = "Image", id = "button", sections = "default", cols = 2 },
	["gfx/demo/character.png"] = { class = "Image", id = "character", sections = "default" },
	["script/demoScene.lua"] = { class = "Lua" },
}
