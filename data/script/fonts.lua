-- Resource list of the fonts that tools/fontgen renders into fonts/ at build time (DejaVu Sans).
-- "sans" and "title" draw white glyphs over a black outline; the "_plain" forms draw the fill alone.
resourceList = {
	{ class = "Font", id = "sans", file = "fonts/sans.lua", sections = "default" },
	{ class = "Font", id = "sans_plain", file = "fonts/sans_plain.lua", sections = "default" },
	{ class = "Font", id = "title", file = "fonts/title.lua", sections = "default" },
	{ class = "Font", id = "title_plain", file = "fonts/title_plain.lua", sections = "default" },
}
