-- The last shift of the fifth restaurant, the story's end: the demo level, closing a second after
-- last orders. Its end opens the finale's credits, whose continue button leads into the end scene.
nxf.loadfile("script/levels/demo_1.lua")
levelDesc.values.closeDelay = 1000
