-- What a level without a shift needs (the end scene, a tale of the family tree): it sells nothing,
-- opens with no story of its own, and hands its triggers ("finalAnimEnd") to the game scene, which
-- leads on to the calendar.
function makeStillLevel(description)
	function description:onLevelInitialized()
		if taskSystem then
			function taskSystem:createAnimation() return nil end
		end
	end
	function description:onProductsInitialized() end
	function description:fireTrigger(name, entry)
		self:handleTrigger(name, entry)
	end
end
