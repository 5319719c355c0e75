-- Script classes built on the engine's sprite classes.

-- The script form of a walk-grid cell (a task target): a table whose "__cpp" names the cell.
createClass("GridNode")
