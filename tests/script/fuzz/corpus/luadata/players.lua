playerManager = {
	revisions = {
		A = 2,
	},
	currentPlayer = "A",
	players = {
		{
			_name = "A\"\\\195\169",
			_rev = 2,
			class = "Player",
			_checkpointReached = {"x", "y"},
		},
	},
}
