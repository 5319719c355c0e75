-- The volumes a player starts with, before any saved choice (read when the settings are made).
defaultMusicVolume = 0.7
defaultSoundVolume = 1.0

-- The engine parts, in the order they are built; later entries rely on earlier ones.
return {
	{ name = "Application", gameId = "Restaurant", language = "English", gameVersion = "0.1" },
	{ name = "CheckInstance" },
	{ name = "Random" },
	{ name = "GameTree" },
	{ name = "AnimTree" },
	{ name = "SettingsManager" },
	{ name = "TaskManager", maxFps = 60 },
	{ name = "Lua", files = {
		{ file = "script/texts.lua" },
		{ file = "script/window.lua" },
		{ file = "script/demo.lua" },
	} },
	-- The scenes are laid out in 2048 x 1536 units, drawn at the window's size.
	{ name = "GameWindow", width = 1024, height = 768, unitWidth = 2048, unitHeight = 1536, fullScreen = false },
	{ name = "Renderer" },
	{ name = "ParticleManager" },
	{ name = "InputHandler" },
	{ name = "SceneManager" },
	{ name = "CheatManager" },
	{ name = "SoundManager" },
	{ name = "PlayerManager" },
	{ name = "ResourceManager", file = "script/resources.lua" },
	-- Tooltips of the sprites under the mouse, in a label drawn in front of the scenes. It hangs in
	-- the window's 2048 x 1536 units, so its font (made for scenes laid out on 1024 x 768) is drawn
	-- twice its size, as those scenes are.
	{ name = "Tooltip", showDelay = 700, renderer = { class = "ToolTipLabel", font = "sans_plain", maxWidth = 240,
		scale = 2, color = { r = 0, g = 0, b = 0 } } },
	{ name = "RunScripts" },
}
