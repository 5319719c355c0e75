-- The demo's per-frame script. With NX2_DEMO_FRAMES set (the end-to-end test sets it) the
-- program ends itself after that many frames.
local framesLeft = tonumber(os.getenv("NX2_DEMO_FRAMES") or "")

gameTree.onTick = function(self, ms)
	if framesLeft then
		framesLeft = framesLeft - 1
		if framesLeft <= 0 then
			nxf.exitApp()
		end
	end
end
