-- The language's texts. Numbers are shown with these grouping and fraction symbols.
texts = texts or {}
-- The game's name: the window's title.
texts.GAME_TITLE = "Corner Diner"
texts.CTEXT_DIGIT_GROUPING_SYMBOL = ","
texts.CTEXT_FRACTION_SYMBOL = "."

-- Tooltips of the demo scene's wooden dialog.
texts.TIP_SEATS_2 = "Tables for 2"
texts.TIP_SEATS_4 = "Tables for 4"
texts.TIP_SEATS_6 = "Tables for 6"
texts.TIP_MUSIC = "Music while the diner is open"
texts.TIP_CLOSE_DINER = "Close the diner for the night"

-- The main menu greets the current player with this, a space and the player's name.
texts.CTEXT_WELCOME = "Welcome"

-- The trophies' popup: a title and what was achieved ("%s" the player's count, "%g" the goal).
texts.TEXT_TROPHY1_TITLE = "Diner Graduate"
texts.TEXT_TROPHY1_DESCRIPTION_ACHIEVED = "Finished every day of the first restaurant."
texts.TEXT_TROPHY2_TITLE = "Second Kitchen"
texts.TEXT_TROPHY2_DESCRIPTION_ACHIEVED = "Finished every day of the second restaurant."
texts.TEXT_TROPHY3_TITLE = "Third Time Lucky"
texts.TEXT_TROPHY3_DESCRIPTION_ACHIEVED = "Finished every day of the third restaurant."
texts.TEXT_TROPHY4_TITLE = "Four Walls"
texts.TEXT_TROPHY4_DESCRIPTION_ACHIEVED = "Finished every day of the fourth restaurant."
texts.TEXT_TROPHY5_TITLE = "High Five"
texts.TEXT_TROPHY5_DESCRIPTION_ACHIEVED = "Finished every day of the fifth restaurant."
texts.TEXT_TROPHY6_TITLE = "Silver Hoard"
texts.TEXT_TROPHY6_DESCRIPTION_ACHIEVED = "Collected %s of %g silver coins."
texts.TEXT_TROPHY7_TITLE = "Shopaholic"
texts.TEXT_TROPHY7_DESCRIPTION_ACHIEVED = "Bought %s of %g upgrades."
texts.TEXT_TROPHY8_TITLE = "Mouse Hunter"
texts.TEXT_TROPHY8_DESCRIPTION_ACHIEVED = "Found %s of %g mice."
texts.TEXT_TROPHY9_TITLE = "Star Chef"
texts.TEXT_TROPHY9_DESCRIPTION_ACHIEVED = "Earned three stars on %s of %g days."
texts.TEXT_TROPHY10_TITLE = "True Romantic"
texts.TEXT_TROPHY10_DESCRIPTION_ACHIEVED = "Found %s of %g love moments."
texts.TEXT_TROPHY11_TITLE = "Coin Collector"
texts.TEXT_TROPHY11_DESCRIPTION_ACHIEVED = "Collected %s of %g silver coins."
texts.TEXT_TROPHY12_TITLE = "Decision Maker"
texts.TEXT_TROPHY12_DESCRIPTION_ACHIEVED = "Made %s of %g choices."
texts.TEXT_TROPHY13_TITLE = "Marathon Waitress"
texts.TEXT_TROPHY13_DESCRIPTION_ACHIEVED = "Walked %s of %g kilometres."
texts.TEXT_TROPHY14_TITLE = "Spotless"
texts.TEXT_TROPHY14_DESCRIPTION_ACHIEVED = "Cleaned a table while guests were waiting."
texts.TEXT_TROPHY15_TITLE = "Combo Queen"
texts.TEXT_TROPHY15_DESCRIPTION_ACHIEVED = "Checked out a chain of guests at once."
texts.TEXT_TROPHY16_TITLE = "Busy Register"
texts.TEXT_TROPHY16_DESCRIPTION_ACHIEVED = "Used the register %s of %g times."
texts.TEXT_TROPHY17_TITLE = "Chef's Flambé"
texts.TEXT_TROPHY17_DESCRIPTION_ACHIEVED = "Burnt %s of %g dishes on a three-star day."
texts.TEXT_TROPHY18_TITLE = "Knock Knock"
texts.TEXT_TROPHY18_DESCRIPTION_ACHIEVED = "Answered the door %s of %g times."
texts.TEXT_TROPHY19_TITLE = "Treasure Hunter"
texts.TEXT_TROPHY19_DESCRIPTION_ACHIEVED = "Found %s of %g hidden objects."
texts.TEXT_TROPHY20_TITLE = "Hall of Fame"
texts.TEXT_TROPHY20_DESCRIPTION_ACHIEVED = "Earned %s of %g trophies."

-- The demo guest's greeting, in a balloon over his head.
texts.TEXT_GUEST_HELLO = "A table for one, please!"
-- The trophy room: "%g" stands for a trophy's goal and "%s" for the progress towards it.
texts.TEXT_TROPHIES_DEFAULT_TITLE = "Trophies"
texts.TEXT_TROPHIES_DEFAULT_DESCRIPTION = "Point at a trophy to read about it"
local trophies = {
	{ "Diner Days", "Finish the days of the first restaurant" },
	{ "Bistro Days", "Finish the days of the second restaurant" },
	{ "Cafe Days", "Finish the days of the third restaurant" },
	{ "Grill Days", "Finish the days of the fourth restaurant" },
	{ "Palace Days", "Finish the days of the fifth restaurant" },
	{ "Savings", "Collect %g silver coins", "%s / %g" },
	{ "Upgrader", "Buy all %g upgrades", "%s / %g" },
	{ "Mouse Catcher", "Find all %g mice", "%s / %g" },
	{ "Star Chef", "Earn three stars on all %g days", "%s / %g" },
	{ "Romantic", "Find all %g love moments", "%s / %g" },
	{ "Coin Hoard", "Collect %g silver coins", "%s / %g" },
	{ "Decorator", "Make %g choices", "%s / %g" },
	{ "Walker", "Walk %g kilometres", "%s / %g" },
	{ "Tidy", "Clean tables while guests wait" },
	{ "Combo", "Check out %g groups in a row", "%s / %g" },
	{ "Cashier", "Use the register %g times", "%s / %g" },
	{ "Chef's Flambé", "Burn %g dishes on three-star days", "%s / %g" },
	{ "Knock Knock", "Answer the door %g times", "%s / %g" },
	{ "Treasure Hunter", "Find %g hidden objects", "%s / %g" },
	{ "Master", "Win every other trophy" },
}
-- The popup's titles and achievements above stand; the room adds what it shows before a win.
for n, trophy in ipairs(trophies) do
	local key = "TEXT_TROPHY" .. n
	texts[key .. "_TITLE"] = texts[key .. "_TITLE"] or trophy[1]
	texts[key .. "_DESCRIPTION"] = trophy[2]
	texts[key .. "_DESCRIPTION_ACHIEVED"] = texts[key .. "_DESCRIPTION_ACHIEVED"] or "Won: " .. trophy[2]
	if trophy[3] then
		texts["TEXT_TROPHY" .. n .. "_COUNTER"] = trophy[3]
	end
end
texts.GAMECENTER_CONNECT_FAILED_HEADER = "Game center"
texts.GAMECENTER_CONNECT_FAILED = "Could not connect to the game center"

-- The calendar's day cards: restaurant and day.
texts.TEXT_DAY_START_HEADER = "Restaurant %d, day %d"
texts.TEXT_DAY_RESTART_HEADER = "Restaurant %d, day %d again"
-- The event bar's description in the demo shift, and its completed text.
texts.EVENT_DEMO = "Guests served"
texts.EVENT_COMPLETED = "All served!"

-- The tip the guest at the desk leaves at the bell, at every day's start.
texts.TEXT_BELL_TIP = "The guest at the desk tips you +%s"
-- The HUD's celebrations: a star score reached (which of the day's goals, not the day won: the
-- shift goes on), the heart turned golden.
texts.TEXT_MONEY_1STAR_REACHED = "First star!"
texts.TEXT_MONEY_2STAR_REACHED = "Second star!"
texts.TEXT_MONEY_3STAR_REACHED = "Third star!"
texts.TEXT_GOLDEN_HEART_REACHED = "Golden heart!"

-- Between shifts and at a shift's start.
texts.TEXT_FORECAST = "Forecast"
-- The choices list, the choice card and the introduction of a new guest.
texts.TEXT_CHOICES_HEADER = "Your choices"
texts.TEXT_CHOICE_HEADER = "Make a choice"
texts.TEXT_INTRO_HEADER = "A new guest"
texts.TEXT_FORECAST_LOCKED_PRESENT_HEADER = "Coming soon"
texts.TEXT_FORECAST_LOCKED_PRESENT = "This choice opens on day %s."
texts.TEXT_CUSTOMER_gardener = "The gardener"
-- The customer types' descriptions stand in short lines: the choices list writes them unwrapped.
texts.TEXT_CUSTOMER_EXPLAIN_DESC_gardener = "Muddy boots; keeps\nto himself. Children\nmake him nervous."
texts.TEXT_CUSTOMER_dancer = "The dancer"
texts.TEXT_CUSTOMER_EXPLAIN_DESC_dancer = "Light on her feet\nand quick to order;\nchildren are fine."
texts.TEXT_CUSTOMER_poet = "The poet"
texts.TEXT_CUSTOMER_EXPLAIN_DESC_poet = "Lingers over tea;\nadores the little\none's company."
texts.CHOICE_corner_A_TITLE = "Flower corner"
texts.CHOICE_corner_B_TITLE = "Dance corner"
texts.CHOICE_nook_A_TITLE = "Music nook"
texts.CHOICE_nook_B_TITLE = "Garden nook"
texts.CHOICE_lamp_A_TITLE = "Reading lamp"
texts.CHOICE_lamp_B_TITLE = "Garden lamp"
texts.HINT_ChoiceTutorial5 = "Each option brings its own guests. Choose the dance corner!"
texts.HINT_ChoiceTutorial6 = "The flower corner is fine, but take the dance corner this time."
texts.INTRO_SIGN = "New: the sign"

-- The tip bubble's headers (with and without its OK button) and the tips by hint id.
texts.HINT_HEAD = "Tip"
texts.HINT_HEAD2 = "Good to know"
texts.HINT_DemoCounter = "The kitchen counter. Soup and sandwiches come from the pot, the bread and the cheese below the wall."
-- The first day's lessons, in the order they are taught (script/levels/demo_1.lua), and their tips.
firstDayLessons = { "DemoTray", "DemoServe", "DemoTakeaway", "DemoBooked", "DemoDirty", "DemoHearts" }
texts.HINT_DemoTray = "Click the soup pot, then the bread and the cheese: she makes a soup and a sandwich and carries them on her tray."
texts.HINT_DemoServe = "These guests have ordered: their order shows over them. Click their table and she serves what her tray holds."
texts.HINT_DemoTakeaway = "A guest at the takeaway desk wants a soup to go. Click the soup pot, then the guest: she hands it over."
texts.HINT_DemoBooked = "These guests booked a table (the blue bubble): it is kept for them, and they sit down once it is free. Serve them like any table."
texts.HINT_DemoDirty = "The guests have gone and left their plates. The cleaner clears the table: new guests sit only at a clean one."
texts.HINT_DemoHearts = "Waiting guests lose hearts. Serve them before their hearts are gone: happy guests pay more."
-- The menu's later products, each at its own button.
texts.HINT_DemoKettle = "New on the menu: tea! Click the kettle for a cup, then serve it with the soup and sandwich."
texts.HINT_DemoCake = "New on the menu: cake! Click the cake stand for a slice when the guests ask for one."
texts.HINT_DirtyTables = "Guests will not sit at a dirty table. Click the cleaner in green by the wall, then the table: he wipes it."
texts.HINT_KalvoResend = "Hearts won from happy guests fill up here."
-- The choices' tutorial on the first two days.
texts.HINT_ChoiceTutorial1 = "Something new for the diner! Click the choices button to see what you can pick."
texts.HINT_ChoiceTutorial2_1 = "Click a glowing spot to see what could go there."
texts.HINT_ChoiceTutorial2_2 = "Each spot offers two options. Pick the one you like best."
texts.HINT_ChoiceTutorial12 = "All chosen! Click here to open the diner."
texts.HINT_ChoiceTutorial11 = "New choices are waiting: click the choices button."
texts.HINT_ChoiceTutorial2_5 = "Well chosen! It brings its own guests from today on."
-- Little Mo on the floor: guests who love children, guests who do not, and her moods.
texts.HINT_MirelTutorial2 = "These guests love children: Little Mo's visit warms every heart at the table."
texts.HINT_MirelTutorial3 = "These guests would rather be left alone: keep Little Mo away from their table."
texts.HINT_MirelTutorial4 = "Little Mo is upset! Click her and she is carried back to her corner."
texts.HINT_MirelTutorial5 = "Carried home while she is still cheerful, Little Mo stays happy for longer."
texts.BIGGER_TRAY = "A bigger tray!"
