-- The demo's resources: the pictures tools/demoimages writes at build time, the fonts tools/fontgen
-- renders from DejaVu Sans ("sans" and "title" draw white over a black outline, the "_plain" forms
-- the fill alone), and the script that puts them on the screen (run by the application script's
-- "RunScripts" entry). The sounds and music come from tools/soundgen: effects are stored as ".wav",
-- which loads without decoding, and the music as ".ogg", which streams.
resourceList = {
	["gfx/demo/checker.png"] = { class = "Image", id = "checker", sections = "default" },
	["gfx/demo/button.png"] = { class = "Image", id = "button", sections = "default", cols = 4 },
	["gfx/demo/character.png"] = { class = "Image", id = "character", sections = "default" },
	["gfx/demo/caret.png"] = { class = "Image", id = "caret", sections = "default" },
	-- A cook's looks for level sprites: walking, walking happy, and walking to the right.
	["gfx/demo/cook_walk.png"] = { class = "Image", id = "cook_walk", sections = "default", cols = 4 },
	["gfx/demo/cook_walk_happy.png"] = { class = "Image", id = "cook_walk_happy", sections = "default", cols = 4 },
	["gfx/demo/cook_right.png"] = { class = "Image", id = "cook_right", sections = "default", cols = 4 },
	-- A crate for the kitchen's level objects, and the pips that show an object's stock (frame n: n pips).
	["gfx/demo/crate.png"] = { class = "Image", id = "crate", sections = "default" },
	["gfx/demo/item_count.png"] = { class = "Image", id = "item_count", sections = "icons", cols = 6 },
	["gfx/demo/knob.png"] = { class = "Image", id = "knob", sections = "default", cols = 4 },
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
	-- Shaders the renderer compiles from data/shaders: a picture in shades of grey (what is locked or
	-- closed), drawn through the plain vertex stage.
	["shaders/grayscale.frag"] = { class = "PixelShader", id = "grayscale", sections = "default" },
	["shaders/plain.vert"] = { class = "VertexShader", id = "plain", sections = "default" },
	["fonts/sans.lua"] = { class = "Font", id = "sans", sections = "default" },
	["fonts/sans_plain.lua"] = { class = "Font", id = "sans_plain", sections = "default" },
	["fonts/title.lua"] = { class = "Font", id = "title", sections = "default" },
	["fonts/title_plain.lua"] = { class = "Font", id = "title_plain", sections = "default" },
	-- The feedback pictures (tools/feedbackimages): the sparkle's four frames, the icons that fly up
	-- from guests, the trophy popup's panel and the twenty trophies' pictures; the popup's font.
	["gfx/feedback/sparkle.png"] = { class = "Image", id = "sparkle", sections = "effects", cols = 4 },
	["gfx/feedback/big_heart.png"] = { class = "Image", id = "big_heart", sections = "icons" },
	["gfx/feedback/money.png"] = { class = "Image", id = "money", sections = "choice" },
	["gfx/feedback/trophy_side.png"] = { class = "Image", id = "trophy_side", sections = "trophy_scene" },
	-- The tutorial's hint arrow: "VER" points down, "HOR" right, each bobbing over four frames.
	["gfx/feedback/hint_arrow_ver.png"] = { class = "Image", id = "HINT_ARROW_VER", sections = "default", cols = 4 },
	["gfx/feedback/hint_arrow_hor.png"] = { class = "Image", id = "HINT_ARROW_HOR", sections = "default", cols = 4 },
	{ class = "Font", id = "font_iphone_big", file = "fonts/title.lua", sections = "default" },
	["gfx/feedback/trophy_1_popup_dialog.png"] = { class = "Image", id = "trophy_1_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_2_popup_dialog.png"] = { class = "Image", id = "trophy_2_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_3_popup_dialog.png"] = { class = "Image", id = "trophy_3_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_4_popup_dialog.png"] = { class = "Image", id = "trophy_4_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_5_popup_dialog.png"] = { class = "Image", id = "trophy_5_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_6_popup_dialog.png"] = { class = "Image", id = "trophy_6_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_7_popup_dialog.png"] = { class = "Image", id = "trophy_7_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_8_popup_dialog.png"] = { class = "Image", id = "trophy_8_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_9_popup_dialog.png"] = { class = "Image", id = "trophy_9_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_10_popup_dialog.png"] = { class = "Image", id = "trophy_10_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_11_popup_dialog.png"] = { class = "Image", id = "trophy_11_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_12_popup_dialog.png"] = { class = "Image", id = "trophy_12_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_13_popup_dialog.png"] = { class = "Image", id = "trophy_13_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_14_popup_dialog.png"] = { class = "Image", id = "trophy_14_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_15_popup_dialog.png"] = { class = "Image", id = "trophy_15_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_16_popup_dialog.png"] = { class = "Image", id = "trophy_16_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_17_popup_dialog.png"] = { class = "Image", id = "trophy_17_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_18_popup_dialog.png"] = { class = "Image", id = "trophy_18_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_19_popup_dialog.png"] = { class = "Image", id = "trophy_19_popup_dialog", sections = "trophy_scene" },
	["gfx/feedback/trophy_20_popup_dialog.png"] = { class = "Image", id = "trophy_20_popup_dialog", sections = "trophy_scene" },
	-- The HUD's event bar and the coin that floaters send into the HUD (tools/feedbackimages).
	["gfx/feedback/event_bar_stretch.png"] = { class = "Image", id = "event_bar_stretch", sections = "eventbar" },
	["gfx/feedback/event_bar_empty.png"] = { class = "Image", id = "event_bar_empty", sections = "eventbar" },
	["gfx/feedback/event_bar_closed.png"] = { class = "Image", id = "event_bar_closed", sections = "eventbar" },
	["gfx/feedback/event_bar_fill.png"] = { class = "Image", id = "event_bar_fill", sections = "eventbar" },
	["gfx/feedback/event_border_left.png"] = { class = "Image", id = "event_border_left", sections = "eventbar" },
	["gfx/feedback/event_border_right.png"] = { class = "Image", id = "event_border_right", sections = "eventbar" },
	["gfx/feedback/event_space.png"] = { class = "Image", id = "event_space", sections = "eventbar" },
	["gfx/feedback/event_icon.png"] = { class = "Image", id = "event_icon", sections = "eventbar" },
	["gfx/feedback/checkmark.png"] = { class = "Image", id = "checkmark", sections = "eventbar", cols = 4 },
	["gfx/feedback/coin_spin.png"] = { class = "Image", id = "coin_spin", sections = "icons", cols = 4 },
	-- The particle effects tools/particlegen writes ("effects:particles").
	["particles/effects.pyro"] = { class = "Pyro", id = "effects", sections = "particles" },
	-- The main menu's pictures (tools/menuimages); the buttons hold four state frames side by side.
	["gfx/menu/wall.png"] = { class = "Image", id = "wall", sections = "selection_scene" },
	["gfx/menu/guibar.png"] = { class = "Image", id = "guibar", sections = "selection_scene" },
	["gfx/menu/play_button.png"] = { class = "Image", id = "play_button", sections = "selection_scene", cols = 4 },
	["gfx/menu/small_button.png"] = { class = "Image", id = "small_button", sections = "selection_scene", cols = 4 },
	["gfx/menu/exit_button.png"] = { class = "Image", id = "exit_button", sections = "selection_scene", cols = 4 },
	["gfx/menu/extrava_button.png"] = { class = "Image", id = "extrava_button", sections = "selection_scene", cols = 4 },
	["gfx/menu/extras_button.png"] = { class = "Image", id = "extras_button", sections = "selection_scene", cols = 4 },
	["gfx/menu/lamp.png"] = { class = "Image", id = "lamp", sections = "selection_scene" },
	["gfx/menu/clock.png"] = { class = "Image", id = "clock", sections = "selection_scene" },
	["gfx/menu/plant.png"] = { class = "Image", id = "plant", sections = "selection_scene" },
	["gfx/menu/sign.png"] = { class = "Image", id = "sign", sections = "selection_scene" },
	["script/menu.lua"] = { class = "Lua" },
	-- The calendar's pictures (tools/calendarimages): the day button holds its plain and checked
	-- looks, the stars one, two and three, the two buttons four state frames each.
	["gfx/calendar/area.png"] = { class = "Image", id = "area", sections = "calendar" },
	["gfx/calendar/area_gray.png"] = { class = "Image", id = "area_gray", sections = "calendar" },
	["gfx/calendar/button_day.png"] = { class = "Image", id = "button_day", sections = "calendar", cols = 2 },
	["gfx/calendar/button_locked.png"] = { class = "Image", id = "button_locked", sections = "calendar" },
	["gfx/calendar/stars.png"] = { class = "Image", id = "stars", sections = "calendar", cols = 3 },
	["gfx/calendar/tree.png"] = { class = "Image", id = "tree", sections = "calendar" },
	["gfx/calendar/flag.png"] = { class = "Image", id = "flag", sections = "calendar" },
	["gfx/calendar/love_button.png"] = { class = "Image", id = "love_button", sections = "calendar", cols = 4 },
	["gfx/calendar/trophy_button.png"] = { class = "Image", id = "trophy_button", sections = "calendar", cols = 4 },
	["gfx/calendar/counter.png"] = { class = "Image", id = "counter", sections = "calendar" },
	["gfx/calendar/scroll_knob.png"] = { class = "Image", id = "scroll_knob", sections = "calendar", cols = 4 },
	["script/calendar.lua"] = { class = "Lua" },
	["script/game.lua"] = { class = "Lua" },
	["script/playerDialogs.lua"] = { class = "Lua" },
	["script/storeDialogs.lua"] = { class = "Lua" },
	-- The demo level's pictures (tools/levelimages); the sign holds its closed and open frames, the
	-- hero's wave four frames.
	["gfx/level/floor.png"] = { class = "Image", id = "floor", sections = "level" },
	["gfx/level/wall.png"] = { class = "Image", id = "wall", sections = "level" },
	["gfx/level/counter.png"] = { class = "Image", id = "counter", sections = "level" },
	["gfx/level/stove.png"] = { class = "Image", id = "stove", sections = "level" },
	["gfx/level/stove_steel.png"] = { class = "Image", id = "stove_1", sections = "level" },
	["gfx/level/desk.png"] = { class = "Image", id = "desk", sections = "level" },
	["gfx/level/hero.png"] = { class = "Image", id = "hero", sections = "level" },
	["gfx/level/hero_wave.png"] = { class = "Image", id = "hero_wave", sections = "level", cols = 4 },
	["gfx/level/guest.png"] = { class = "Image", id = "guest", sections = "level" },
	["gfx/level/guest_happy.png"] = { class = "Image", id = "guest_happy", sections = "level" },
	["gfx/level/guest_annoyed.png"] = { class = "Image", id = "guest_annoyed", sections = "level" },
	["gfx/level/guest_angry.png"] = { class = "Image", id = "guest_angry", sections = "level" },
	["gfx/level/mood_heart.png"] = { class = "Image", id = "mood_heart", sections = "icons" },
	["gfx/level/mood_heart_empty.png"] = { class = "Image", id = "mood_heart_empty", sections = "icons" },
	["gfx/level/reserved_clock.png"] = { class = "Image", id = "reserved_clock", sections = "level" },
	["gfx/level/sign.png"] = { class = "Image", id = "sign", sections = "level", cols = 2 },
	["gfx/level/bar.png"] = { class = "Image", id = "bar", sections = "level" },
	-- The shift clock on the GUI bar and the grey levels that reveal it as the shift runs.
	["gfx/level/clock.png"] = { class = "Image", id = "clock", sections = "level" },
	["gfx/level/clock_mask.png"] = { class = "Mask", id = "clock_mask", sections = "level" },
	-- The choice between shifts: its alternatives, the present (glowing, or locked) and the swap cross.
	["gfx/level/plant.png"] = { class = "Image", id = "plant", sections = "level" },
	["gfx/level/jukebox.png"] = { class = "Image", id = "jukebox", sections = "level" },
	["gfx/level/present.png"] = { class = "Image", id = "present", sections = "choice" },
	["gfx/level/present_lock.png"] = { class = "Image", id = "present_lock", sections = "choice" },
	["gfx/level/present_shine.png"] = { class = "Image", id = "present_shine", sections = "choice", cols = 2 },
	["gfx/level/cancel_cross.png"] = { class = "Image", id = "cancel_cross", sections = "icons" },
	-- The heroine's tray for three products (upright for the GUI bar at the side), and the products
	-- the level can make: what follows "product" in a picture's name in the level's icon section
	-- ("level_icons").
	["gfx/level/tray3.png"] = { class = "Image", id = "tray3", sections = "gamescene" },
	["gfx/level/tray4.png"] = { class = "Image", id = "tray4", sections = "gamescene" },
	["gfx/level/side_tray3.png"] = { class = "Image", id = "side_tray3", sections = "gamescene" },
	["gfx/level/side_tray4.png"] = { class = "Image", id = "side_tray4", sections = "gamescene" },
	["gfx/level/soup.png"] = { class = "Image", id = "product#soup", sections = "level_icons" },
	["gfx/level/tea.png"] = { class = "Image", id = "product#tea", sections = "level_icons" },
	["gfx/level/reservation.png"] = { class = "Image", id = "product#reservation", sections = "level_icons" },
	-- The mark a product clicked off the tray shows, one frame every 60 ms.
	["gfx/level/delete.png"] = { class = "Image", id = "DELETE", sections = "gamescene", cols = 5 },
	["gfx/orders/cake.png"] = { class = "Image", id = "product#cake", sections = "level_icons" },
	-- The kitchen pass, where an order waits in its balloon.
	["gfx/orders/pass.png"] = { class = "Image", id = "pass", sections = "level" },
	-- The espresso station and the heroine brewing there in its look; a dining table, its chair and
	-- a guest sitting on it.
	["gfx/level/espresso.png"] = { class = "Image", id = "espresso", sections = "level" },
	["gfx/level/hero_brew_barista.png"] = { class = "Image", id = "hero_brew_barista", sections = "level" },
	["gfx/level/dining_table.png"] = { class = "Image", id = "dining_table", sections = "level" },
	["gfx/level/chair.png"] = { class = "Image", id = "chair", sections = "level" },
	["gfx/level/guest_sit.png"] = { class = "Image", id = "guest_sit", sections = "level" },
	-- A plate with its clean and dirty frames side by side, the exclamation over a dirty table, a
	-- vase for a table's top, the sushi belt's four frames and its dish, and the takeaway bag.
	["gfx/level/plate_right.png"] = { class = "Image", id = "plate_right", sections = "level", cols = 2 },
	["gfx/level/exclamation.png"] = { class = "Image", id = "exclamation", sections = "icons" },
	["gfx/level/vase.png"] = { class = "Image", id = "vase", sections = "level" },
	["gfx/level/belt.png"] = { class = "Image", id = "belt", sections = "level", cols = 4 },
	["gfx/level/dish.png"] = { class = "Image", id = "dish", sections = "level" },
	["gfx/level/bag.png"] = { class = "Image", id = "bag", sections = "level" },
	-- The child: sitting, crying, in the heroine's arms; her playpen and the can of speed (greyed
	-- while she may not have it); her mood bar, whose fill takes its colour from the strip, the five
	-- faces of her mood, the cloud they show in, and the icons of hearts a visit wins or costs and
	-- of her mood restored.
	["gfx/level/mirel.png"] = { class = "Image", id = "mirel", sections = "level" },
	["gfx/level/mirel_cry.png"] = { class = "Image", id = "mirel_cry", sections = "level" },
	["gfx/level/hero_holdmirel.png"] = { class = "Image", id = "hero_holdmirel", sections = "level" },
	["gfx/level/mirelplace.png"] = { class = "Image", id = "mirelplace", sections = "level" },
	["gfx/level/canofspeed.png"] = { class = "Image", id = "canofspeed", sections = "level" },
	["gfx/level/canofspeed_grey.png"] = { class = "Image", id = "canofspeed_grey", sections = "level" },
	["gfx/level/mirel_bar.png"] = { class = "Image", id = "mirel_bar", sections = "icons" },
	["gfx/level/mirel_bar_color.png"] = { class = "Image", id = "mirel_bar_color", sections = "icons" },
	["gfx/level/mirel_mood.png"] = { class = "Image", id = "mirel_mood", sections = "icons", cols = 5 },
	["gfx/level/mirel_side_cloud.png"] = { class = "Image", id = "mirel_side_cloud", sections = "icons" },
	["gfx/level/mirel_heart_lose.png"] = { class = "Image", id = "mirel_heart_lose", sections = "icons", cols = 3 },
	["gfx/level/mirel_heart_gain.png"] = { class = "Image", id = "mirel_heart_gain", sections = "icons", cols = 3 },
	["gfx/level/mirel_mood_restore.png"] = { class = "Image", id = "mirel_mood_restore", sections = "icons" },
	-- The ingredient buttons (three looks each: standing, highlighted, pressed), the icons of the
	-- sandwich's two parts, the sandwich and the plus sign of the balloon that shows it being made.
	["gfx/orders/pot_button.png"] = { class = "Image", id = "pot_button", sections = "level", cols = 3 },
	["gfx/orders/bread_button.png"] = { class = "Image", id = "bread_button", sections = "level", cols = 3 },
	["gfx/orders/cheese_button.png"] = { class = "Image", id = "cheese_button", sections = "level", cols = 3 },
	["gfx/orders/kettle_button.png"] = { class = "Image", id = "kettle_button", sections = "level", cols = 3 },
	["gfx/orders/cake_button.png"] = { class = "Image", id = "cake_button", sections = "level", cols = 3 },
	["gfx/orders/icon_bread.png"] = { class = "Image", id = "icon#bread", sections = "level_icons" },
	["gfx/orders/icon_cheese.png"] = { class = "Image", id = "icon#cheese", sections = "level_icons" },
	["gfx/orders/bread_cheese.png"] = { class = "Image", id = "product#bread#cheese", sections = "level_icons" },
	["gfx/orders/compound_merge_plus.png"] = { class = "Image", id = "compound_merge_plus", sections = "gamescene" },
	["script/painters.lua"] = { class = "Lua" },
	["script/demoScene.lua"] = { class = "Lua" },
	-- After the scene (the default order is 9999), over its background; before the dialogs.
	["script/demoScroll.lua"] = { class = "Lua", exeOrder = 9999.5 },
	["script/demoAnimations.lua"] = { class = "Lua" },
	["script/demoWalkGrid.lua"] = { class = "Lua" },
	["script/demoObjects.lua"] = { class = "Lua" },
	-- After every other script: the dialogs name painter blueprints.
	["script/demoDialogs.lua"] = { class = "Lua", exeOrder = 10000 },
}

-- The heroine's walks in the four directions, four frames each, also with the child in her arms.
for _, direction in ipairs({ "down", "up", "left", "right" }) do
	for _, look in ipairs({ "", "_holdmirel" }) do
		local id = "hero_walk_" .. direction .. look
		resourceList["gfx/level/" .. id .. ".png"] = { class = "Image", id = id, sections = "level", cols = 4 }
	end
end

-- The balloon frame: nine pieces tiled around the body, and the tips below it. The blue frame
-- fills an order balloon while its quick-service bonus lasts, its coin at the corner.
for _, name in ipairs({ "topleft", "top", "topright", "left", "middle", "right", "bottomleft", "bottom",
	"bottomright", "pointer1", "pointer2", "pointer3", "bubble" }) do
	resourceList["gfx/orders/balloon_" .. name .. ".png"] = { class = "Image", id = "balloon_" .. name,
		sections = "gamescene" }
end
for _, name in ipairs({ "topleft", "top", "topright", "left", "middle", "right", "bottomleft", "bottom",
	"bottomright", "pointer1" }) do
	resourceList["gfx/orders/balloon_" .. name .. "_blue.png"] = { class = "Image", id = "balloon_" .. name .. "_blue",
		sections = "gamescene" }
end
resourceList["gfx/orders/product_coin.png"] = { class = "Image", id = "product_coin", sections = "icons" }
-- The burst behind the name of something a level unlocks (tools/feedbackimages).
resourceList["gfx/feedback/unlock_animaton.png"] = { class = "Image", id = "unlock_animaton", sections = "gamescene" }

local function addSounds(section, names)
	for _, name in ipairs(names) do
		resourceList["sfx/SOUND_" .. name .. ".wav"] = { class = "Sound", id = "SOUND_" .. name, sections = section }
	end
end
addSounds("default", { "BUTTON", "DIALOG_SHOW", "DIALOG_HIDE", "CHECKBOX_ON", "CHECKBOX_OFF",
	"SLIDER_1", "SLIDER_2", "SLIDER_3", "SLIDER_4", "SLIDER_5" })
addSounds("sound", { "CUSTOMER_ORDERS", "CUSTOMER_HAPPY", "CUSTOMER_ANNOYED", "CUSTOMER_ANGRY", "FOOD_TO_TRAY",
	"FOOD_ON_TRAY", "HINT_OPEN", "HINT_CLOSE", "STORE_OPENS", "STORE_CLOSES", "LEVEL_WON", "LEVEL_FAILED",
	"CLEANING_LOOP", "AMBIENCE", "KETTLE_WHISTLE" })
-- Taking a product off the tray; a shift's story beginning; a guest sitting down, done eating, or
-- handed a takeaway order; and the clatter while guests eat.
addSounds("sound", { "REMOVE_FROM_TRAY", "START_STORY", "CUSTOMER_SITS", "CUSTOMER_FINISH_EATING",
	"SERVE_FOOD_TO_COUNTER_CUSTOMER" })
resourceList["sfx/customer_eating_1_loop.wav"] = { class = "Sound", id = "customer_eating_1_loop", sections = "sound" }
-- The nine stock sounds, from a nearly empty object (1) to a full one (9), share the slider's tones.
for k = 1, 9 do
	table.insert(resourceList, { class = "Sound", id = "stock_sounds" .. k, sections = "sound",
		file = "sfx/SOUND_SLIDER_" .. math.floor((k + 1) / 2) .. ".wav" })
end
-- A level plays "MUSIC_" followed by its music ("GAME" unless its script says otherwise).
resourceList["music/menu.ogg"] = { class = "Stream", id = "MUSIC_menu", sections = "music" }
resourceList["music/game.ogg"] = { class = "Stream", id = "MUSIC_GAME", sections = "music" }

-- The restaurants' signs on the calendar, and the one sign of a restaurant not reached yet; the
-- day numbers' font; the calendar's unlock sounds share tones the demo already has.
for r = 1, 6 do
	table.insert(resourceList, { class = "Image", id = "rest" .. r, sections = "calendar",
		file = "gfx/calendar/rest" .. r .. ".png" })
	table.insert(resourceList, { class = "Image", id = "rest" .. r .. "-locked", sections = "calendar",
		file = "gfx/calendar/rest_locked.png" })
end
table.insert(resourceList, { class = "Font", id = "font_iphone_big", sections = "default", file = "fonts/title.lua" })
table.insert(resourceList, { class = "Sound", id = "calendar_unlock_new_area", sections = "sound",
	file = "sfx/SOUND_STORE_OPENS.wav" })
table.insert(resourceList, { class = "Sound", id = "calendar_unlock_days", sections = "sound",
	file = "sfx/SOUND_SLIDER_5.wav" })

-- The trophy room and the scrapbooks (tools/shellimages): every trophy shares the four cups (not
-- won, won, and both pointed); the books hold four state frames each.
for n = 1, 20 do
	for _, look in ipairs({ "", "_get", "_over", "_get_over" }) do
		table.insert(resourceList, { class = "Image", id = "trophy_" .. n .. look, sections = "trophy_scene",
			file = "gfx/shell/trophy" .. look .. ".png" })
	end
end
resourceList["gfx/shell/shine.png"] = { class = "Image", id = "shine", sections = "trophy_scene" }
resourceList["script/trophy.lua"] = { class = "Lua" }
resourceList["gfx/shell/shelf.png"] = { class = "Image", id = "shelf", sections = "scrapbooks" }
resourceList["gfx/shell/book_scrap.png"] = { class = "Image", id = "book_scrap", sections = "scrapbooks", cols = 4 }
resourceList["gfx/shell/book_love.png"] = { class = "Image", id = "book_love", sections = "scrapbooks", cols = 4 }
resourceList["gfx/shell/book_cast.png"] = { class = "Image", id = "book_cast", sections = "scrapbooks", cols = 4 }
resourceList["script/scrapbooks.lua"] = { class = "Lua" }
-- The episode card and the love-moment album (tools/albumimages, tools/soundgen): the book's five
-- pictures, the photos and captions after the first, the empty frame, the first moment's story
-- card and sticker, the intro note, the titles and their ribbon; the jingle and the page turn.
for _, name in ipairs({ "background_1", "background_2", "background_3", "background_4", "background_5",
	"lovemoment_empty", "lovemoment1_story", "lovemoment1_decal", "lovemoments_intro" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "lovemoments", file = "gfx/album/" .. name .. ".png" })
end
for n = 2, 18 do
	for _, suffix in ipairs({ "", "_text" }) do
		table.insert(resourceList, { class = "Image", id = "lovemoment" .. n .. suffix, sections = "lovemoments",
			file = "gfx/album/lovemoment" .. n .. suffix .. ".png" })
	end
end
for n = 1, 6 do
	table.insert(resourceList, { class = "Image", id = "episode_title" .. n, sections = "gamescene",
		file = "gfx/album/episode_title" .. n .. ".png" })
end
table.insert(resourceList, { class = "Image", id = "episode_back", sections = "gamescene", file = "gfx/album/episode_back.png" })
for _, name in ipairs({ "episode_start", "flip_photo_album_page" }) do
	table.insert(resourceList, { class = "Sound", id = name, sections = "sound", file = "sfx/" .. name .. ".wav" })
end
resourceList["script/album.lua"] = { class = "Lua" }
-- The demo level's parallax window (script/parallax/demo.lua).
resourceList["gfx/shell/parallax_sky.png"] = { class = "Image", id = "parallax_sky", sections = "level" }
resourceList["gfx/shell/parallax_hills.png"] = { class = "Image", id = "parallax_hills", sections = "level" }
resourceList["gfx/shell/parallax_fence.png"] = { class = "Image", id = "parallax_fence", sections = "level" }
-- The day cards and the score screen (tools/dialogimages): the days' calendar pins (the seventh
-- day has none: its card shows the sixth's), the card, the score bar, the star marks (unlit, then
-- lit as the first, second and third star), the mouse, the headings, the heroine and the buttons;
-- the score screen's tones (tools/soundgen).
for n = 1, 60 do
	if n ~= 7 then
		local id = string.format("d%02d_pin", n)
		table.insert(resourceList, { class = "Image", id = id, sections = "calendar", file = "gfx/dialogs/" .. id .. ".png" })
	end
end
for _, name in ipairs({ "card", "bar", "bar_silver", "bar_track", "day_try_again", "day_done", "liora1", "liora2",
	"liora3", "liora4", "banner_open", "banner_close" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "scoredialog", file = "gfx/dialogs/" .. name .. ".png" })
end
table.insert(resourceList, { class = "Image", id = "star_marks", sections = "scoredialog", cols = 4,
	file = "gfx/dialogs/star_marks.png" })
table.insert(resourceList, { class = "Image", id = "mouse", sections = "scoredialog", cols = 2,
	file = "gfx/dialogs/mouse.png" })
table.insert(resourceList, { class = "Image", id = "button_replay", sections = "scoredialog", cols = 4,
	file = "gfx/dialogs/button_replay.png" })
table.insert(resourceList, { class = "Image", id = "button_continue", sections = "default", cols = 4,
	file = "gfx/dialogs/button_continue.png" })
for _, name in ipairs({ "end_scene_1star_reached_star", "end_scene_2star_reached_star", "end_scene_3star_reached_star",
	"end_level_money_totally_counted" }) do
	table.insert(resourceList, { class = "Sound", id = name, sections = "sound", file = "sfx/" .. name .. ".wav" })
end
-- The compound balloon pops up with the hint's tone.
table.insert(resourceList, { class = "Sound", id = "SOUND_PREPARE_POPUP", sections = "sound",
	file = "sfx/SOUND_HINT_OPEN.wav" })
-- The child's sounds borrow the game's own.
for _, sound in ipairs({ { "mirel_crawl", "SOUND_SLIDER_1" }, { "mirel_cry", "SOUND_CUSTOMER_ANGRY" },
	{ "mirel_mooddrop", "SOUND_CUSTOMER_ANNOYED" }, { "mirel_pickup", "SOUND_SLIDER_3" },
	{ "mirel_entertain_wiggles", "SOUND_SLIDER_2" }, { "mirel_positive_effect_customer", "SOUND_CUSTOMER_HAPPY" },
	{ "mirel_negative_effect_customer", "SOUND_CUSTOMER_ANNOYED" } }) do
	table.insert(resourceList, { class = "Sound", id = sound[1], sections = "sound", file = "sfx/" .. sound[2] .. ".wav" })
end
-- Money and helpers (tools/moneyimages): the pay icon's four mood frames, the choice tip's coin,
-- the entertainer and the cleaner with their work, the heroine wiping a table.
for _, entry in ipairs({
	{ id = "pay_icon", sections = "icons", cols = 4 },
	{ id = "silvercoin", sections = "icons" },
	{ id = "entertainer", sections = "level" },
	{ id = "entertainer_entertain", sections = "level", cols = 4 },
	{ id = "cleaner", sections = "level" },
	{ id = "cleaner_clean", sections = "level", cols = 4 },
	{ id = "hero_clean", sections = "level", cols = 4 },
}) do
	entry.class = "Image"
	entry.file = "gfx/money/" .. entry.id .. ".png"
	table.insert(resourceList, entry)
end
-- Love moments (tools/lovemomentimages, tools/soundgen): the call to click, the floating heart (its
-- "perfect" look in four frames), the time bar, the banner, the share button, the first love
-- moment's photo and caption; the sparkle loop, the photo's flash and the fanfare.
for _, name in ipairs({ "click_floater", "floater", "floater_bar", "floater_bar_fill", "congratulations",
	"lovemoment1", "lovemoment1_text" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "lovemoments",
		file = "gfx/lovemoments/" .. name .. ".png" })
end
table.insert(resourceList, { class = "Image", id = "floater_perfect", sections = "lovemoments", cols = 4,
	file = "gfx/lovemoments/floater_perfect.png" })
table.insert(resourceList, { class = "Image", id = "button_share", sections = "default", cols = 4,
	file = "gfx/lovemoments/button_share.png" })
for _, name in ipairs({ "for_memories_sparkles_loop", "for_memories_photoflash", "trophy_unlocked" }) do
	table.insert(resourceList, { class = "Sound", id = name, sections = "sound", file = "sfx/" .. name .. ".wav" })
end
-- The player dialogs and the tip bubble (tools/playerimages).
table.insert(resourceList, { class = "Image", id = "button_ok", sections = "default", cols = 4,
	file = "gfx/players/button_ok.png" })
table.insert(resourceList, { class = "Image", id = "button_close", sections = "default", cols = 4,
	file = "gfx/players/button_close.png" })
table.insert(resourceList, { class = "Image", id = "difficulty", sections = "players", cols = 8,
	file = "gfx/players/difficulty.png" })
table.insert(resourceList, { class = "Image", id = "row", sections = "players", cols = 4, file = "gfx/players/row.png" })
for _, name in ipairs({ "row_border", "hint_tl", "hint_t", "hint_tr", "hint_l", "hint_c", "hint_r", "hint_bl", "hint_b",
	"hint_br", "BORDER_HINT_TOP_LEFT_ARROW", "BORDER_HINT_TOP_RIGHT_ARROW", "BORDER_HINT_BOT_LEFT_ARROW",
	"BORDER_HINT_BOT_RIGHT_ARROW" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "players", file = "gfx/players/" .. name .. ".png" })
end
table.insert(resourceList, { class = "Image", id = "note", sections = "players", cols = 4, file = "gfx/players/note.png" })
table.insert(resourceList, { class = "Image", id = "birds", sections = "players", cols = 4, file = "gfx/players/birds.png" })

-- The level HUD's pictures (tools/hudimages): the GUI bar and its upright "side_" form for wide
-- windows, the score bar, the star marks (short of the star and reached, side by side), the banners,
-- the heart, the clock, and the reservation markers in the level's icon section.
for _, name in ipairs({ "gui_bar", "side_gui_bar", "money_bar_goal", "money_bar_goal_silver", "side_money_bar_goal",
	"side_money_bar_goal_silver", "star1_reached", "star2_reached", "star3_reached", "golden_heart", "heart",
	"heart_golden", "clock_frame", "clock_pointer" }) do
	resourceList["gfx/hud/" .. name .. ".png"] = { class = "Image", id = name, sections = "gamescene" }
end
for _, name in ipairs({ "star1", "star2", "star3", "side_star1", "side_star2", "side_star3" }) do
	resourceList["gfx/hud/" .. name .. ".png"] = { class = "Image", id = name, sections = "gamescene", cols = 2 }
end
for size = 2, 4 do
	resourceList["gfx/hud/reservation_timer" .. size .. ".png"] = { class = "Image", id = "reservation_timer" .. size,
		sections = "level_icons" }
end
-- The stars' and the golden heart's fanfares share the won shift's tune.
for _, name in ipairs({ "1star_score_reached", "2star_score_reached", "3star_score_reached", "get_gold_heart" }) do
	table.insert(resourceList, { class = "Sound", id = name, sections = "sound", file = "sfx/SOUND_LEVEL_WON.wav" })
end
-- The help pages, the credits and the event object (tools/finaleimages): the page pictures are
-- named by their page numbers in the section "help".
resourceList["script/helpCredits.lua"] = { class = "Lua" }
for _, page in ipairs({ 1, 2, 3, 4, 5 }) do
	table.insert(resourceList, { class = "Image", id = tostring(page), sections = "help",
		file = "gfx/finale/help" .. page .. ".png" })
end
table.insert(resourceList, { class = "Image", id = "help_card", sections = "help", file = "gfx/finale/help_card.png" })
for _, name in ipairs({ "help_arrow_left", "help_arrow_right" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "help", cols = 4,
		file = "gfx/finale/" .. name .. ".png" })
end
table.insert(resourceList, { class = "Image", id = "help_dots", sections = "help", cols = 3,
	file = "gfx/finale/help_dots.png" })
table.insert(resourceList, { class = "Image", id = "background", sections = "selection_scene",
	file = "gfx/finale/credits_background.png" })
for _, name in ipairs({ "credits_logo", "credits_kader", "facebook_post" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "credits", file = "gfx/finale/" .. name .. ".png" })
end
for _, name in ipairs({ "button_like", "button_continue_first" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "credits", cols = 4,
		file = "gfx/finale/" .. name .. ".png" })
end

-- Between shifts (tools/choiceimages): the customer forecast's box, the customer types' faces and
-- the circle that counts them, the forecast button's pieces, the room's bar under the choices and
-- the shop, the shop's title, the play buttons of both layouts and the choices list's card.
for _, name in ipairs({ "forecast_box", "forecast_gardener", "forecast_dancer", "forecast_button_top",
	"forecast_button_middle", "forecast_button_bottom", "diner_bar", "shoptitle_diner", "choices_card" }) do
	resourceList["gfx/choice/" .. name .. ".png"] = { class = "Image", id = name, sections = "choice" }
end
-- The choices list, the choice card and the introduction of a customer type: their cards and
-- boxes, the lock of a later choice, the child-mood frames (fond, fine, cool), the types' portraits,
-- the options' icons of the diner and the coin on the option chosen.
for _, name in ipairs({ "choices_list", "overview_box", "choice_item_card", "character_intro_card",
	"present_big_lock", "gardener", "dancer", "poet" }) do
	resourceList["gfx/choice/" .. name .. ".png"] = { class = "Image", id = name, sections = "choice" }
end
resourceList["gfx/choice/choice_option.png"] = { class = "Image", id = "choice_option", sections = "choice", cols = 2 }
for _, name in ipairs({ "mirel", "babyaffect" }) do
	resourceList["gfx/choice/" .. name .. ".png"] = { class = "Image", id = name, sections = "choice", cols = 3 }
end
for _, group in ipairs({ "corner", "nook", "lamp" }) do
	for _, letter in ipairs({ "a", "b" }) do
		local name = group .. "_" .. letter
		resourceList["gfx/choice/" .. name .. ".png"] = { class = "Image", id = name, sections = "diner_icons" }
	end
end
table.insert(resourceList, { class = "Image", id = "silvercoin2", sections = "icons", file = "gfx/money/silvercoin.png" })
resourceList["gfx/choice/characters_circle.png"] = { class = "Image", id = "characters_circle", sections = "gamescene" }
for _, name in ipairs({ "button_play", "button_playside" }) do
	resourceList["gfx/choice/" .. name .. ".png"] = { class = "Image", id = name, sections = "default" }
end

-- The shop (script/storeDialogs.lua): every room's backdrop is the score card, the items' pictures
-- are the level's. The stove for sale stands in a glowing ring, its shop button, with its price tag
-- (light, or grey while the money is short) on it.
table.insert(resourceList, { class = "Image", id = "stove_focus", sections = "level", file = "gfx/choice/shop_focus.png" })
table.insert(resourceList, { class = "Image", id = "stove_label", sections = "level", cols = 2,
	file = "gfx/choice/price_tag.png" })
for r = 1, 6 do
	table.insert(resourceList, { class = "Image", id = "rest" .. r .. "_backdrop", sections = "shop2",
		file = "gfx/dialogs/card.png" })
end
table.insert(resourceList, { class = "Image", id = "stove", sections = "shop2", file = "gfx/level/stove.png" })
table.insert(resourceList, { class = "Image", id = "stove_1", sections = "shop2", file = "gfx/level/stove_steel.png" })
table.insert(resourceList, { class = "Image", id = "cornerdeco", sections = "shop2", file = "gfx/level/plant.png" })
table.insert(resourceList, { class = "Image", id = "cornerdeco_b_1", sections = "shop2", file = "gfx/level/jukebox.png" })
-- The level event's parcel and its cursor (tools/finaleimages).
table.insert(resourceList, { class = "Image", id = "event_parcel", sections = "event",
	file = "gfx/finale/event_parcel.png" })
table.insert(resourceList, { class = "Image", id = "event_cursor", sections = "event", cols = 4,
	file = "gfx/finale/event_cursor.png" })

-- The family tree, the bonus menu and the more-games book (tools/bonusimages): the album, its pages
-- and medallions, the twelve people's portraits (named by their numbers in "characterintro"), the
-- bonus menu's card, tabs, strip divider, concept pictures and wallpaper thumbnails, and the book's
-- five looks with its five games' pictures and logos.
resourceList["script/bonus.lua"] = { class = "Lua" }
for _, name in ipairs({ "stamboom_card", "stamboom_page", "extrava_card", "concept_divider", "wallpaper_1",
	"wallpaper_2", "wallpaper_3" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "bonus", file = "gfx/bonus/" .. name .. ".png" })
end
table.insert(resourceList, { class = "Image", id = "stamboom_person", sections = "bonus", cols = 4,
	file = "gfx/bonus/stamboom_person.png" })
table.insert(resourceList, { class = "Image", id = "extrava_tab", sections = "bonus", cols = 8,
	file = "gfx/bonus/extrava_tab.png" })
for n = 0, 11 do
	table.insert(resourceList, { class = "Image", id = tostring(n), sections = "characterintro",
		file = "gfx/bonus/person" .. n .. ".png" })
end
for _, name in ipairs({ "concept_back", "concept_1", "concept_2", "concept_3" }) do
	table.insert(resourceList, { class = "Image", id = name, sections = "extrava", file = "gfx/bonus/" .. name .. ".png" })
end
for n = 1, 5 do
	table.insert(resourceList, { class = "Image", id = "background_" .. n, sections = "upsell",
		file = "gfx/bonus/background_" .. n .. ".png" })
end
for id = 6, 10 do
	for _, name in ipairs({ "c" .. id, "c" .. id .. "_logo" }) do
		table.insert(resourceList, { class = "Image", id = name, sections = "upsell", file = "gfx/bonus/" .. name .. ".png" })
	end
end
