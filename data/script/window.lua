-- The windowed frame can be resized and maximised by the player.
RESIZE_WINDOW = true
