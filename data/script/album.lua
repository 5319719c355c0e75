-- The episode card and the love-moment album. The card's layout is drawn for the place the shift
-- puts it (half the window's width across); its title is revealed from its left edge, so it keeps
-- the top-left anchor. The album is a book centred on the screen: one intro page, then two photo
-- slots a page, the odd moments on the left page and the even ones on the right. The end-to-end
-- test drags and clicks where these descriptions put things; keep the two in step.
dialogs = dialogs or {}
blueprints = blueprints or {}

dialogs.episode = { class = "EpisodeDialog", doDarkenBackground = false, components = {
	{ class = "Sprite", name = "back", image = "episode_back:gamescene", anchor = "center", x = 612, y = 746 },
	{ class = "Sprite", name = "title", image = "episode_title1:gamescene", x = 62, y = 616 },
} }

local function bookButton(name, x, caption)
	return { class = "Button", name = name, image = "small_button:selection_scene", anchor = "center", x = x,
		y = 1330, clickSound = "SOUND_BUTTON", soundSection = "default",
		label = { class = "Label", font = "title", text = caption, scale = 2 } }
end

dialogs.love_moments = { class = "LoveMomentDialog", doDarkenBackground = false, autoCenter = true, numIntroPages = 1,
	components = {
	{ class = "Sprite", name = "book", image = "background_1:lovemoments", anchor = "center", x = 1024, y = 700 },
	bookButton("prev", 420, "<"),
	bookButton("next", 1628, ">"),
	bookButton("back", 1024, "Back"),
	-- Over the open pages, above the photos; hidden on the cover.
	{ class = "Label", name = "title", font = "title", textId = "LOVEMOMENTS_TITLE", scale = 2.2, anchor = "center",
		x = 1024, y = 290 },
} }

-- The intro page: a note on each page of the open book.
loveMomentIntroPositions = {
	{
		{ image = "lovemoments_intro:lovemoments", anchor = "center", x = 624, y = 700 },
		{ image = "congratulations:lovemoments", anchor = "center", x = 1424, y = 700 },
	},
}

-- The slots: a photo of 520 x 600 on each page; the first moment has its story card and sticker.
loveMomentsPagePositions = {}
for n = 1, 18 do
	loveMomentsPagePositions[n] = { x = n % 2 == 1 and 364 or 1164, y = 380 }
end
-- The story card lies between the photo and the page's bottom edge.
loveMomentsPagePositions[1].story = { x = 624, y = 1078 }
loveMomentsPagePositions[1].decal = { x = 720, y = 420 }

-- Where each love moment happens: three in each restaurant. The demo's first day holds the first.
lovemoments = {}
for n = 1, 18 do
	lovemoments[n] = { math.floor((n - 1) / 3) + 1, ((n - 1) % 3) * 3 + 1 }
end

blueprints.loveMomentsReplayLabel = { class = "Label", name = "replay_label", font = "title", scale = 1.5,
	anchor = "center", x = 260, y = 300 }

texts.LOVEMOMENTS_TITLE = "Love moments"
texts.REPLAY_LOVEMOMENT = "Replay restaurant %e, day %l"
texts.DONTREPLAY_LOVEMOMENT = "Play on to find this memory"
texts.TEXT_GOTO_MEMORY = "Play this day again to find the memory?"
texts.TEXT_GOTO_MEMORY_HEADER = "A memory"
texts.DONTREPLAY_LOVEMOMENT_HEADER = "A memory"
