-- The language's texts. Numbers are shown with these grouping and fraction symbols.
texts = texts or {}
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
