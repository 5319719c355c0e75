x = {} -- comment
--[[ long
comment ]]