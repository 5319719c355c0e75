-- The engine's script class library and the table helpers that native code calls by name.
--
-- Every native class that scripts can use is a class table here, chained to its base. Objects
-- carry their class table as metatable; fields without an accessor are plain fields of the
-- object's own table, properties go through the "__getters" and "__setters" tables that the
-- native bindings fill in each class table.

local rawget, rawset, pairs, type = rawget, rawset, pairs, type
local getmetatable, setmetatable = getmetatable, setmetatable

-- Kept in the registry: a level load runs this script again, and every native class declared
-- so far (with its bindings) must outlive that.
local registry = debug.getregistry()
local classes = registry.nxClasses or {}
registry.nxClasses = classes

-- Lua finds metamethods with a raw look-up in the metatable, so every class carries its own copy
-- of those its base has.
local inheritedMetamethods = { "__tostring", "__eq", "__call" }

-- Made natively: a field read asks the first getter named so along the class's base chain, else
-- the class table; a write calls the first setter named so along the chain, else stores the field
-- in the object itself.
local makeAccessors = registry.nxClassAccessors

-- Takes a description's fields over into an object (the script part of setting an object up).
-- Properties reach their native setters; "class", "setup" and "init" are read by native code.
function copySetupTable(object, description)
	if type(object) ~= "table" or type(description) ~= "table" then
		return
	end
	for key, value in pairs(description) do
		if key ~= "class" and key ~= "setup" and key ~= "init" then
			object[key] = value
		end
	end
end

local function installMetamethods(class)
	local index, newindex = makeAccessors(class)
	rawset(class, "__index", index)
	-- Native readers know this look-up by its function and walk the same chains themselves, without
	-- a script call, as long as no getter or script metamethod has to run.
	rawset(class, "__classIndex", index)
	rawset(class, "__newindex", newindex)
	local base = rawget(class, "__base")
	if base then
		for _, name in pairs(inheritedMetamethods) do
			local metamethod = base[name]
			if metamethod ~= nil then
				rawset(class, name, metamethod)
			end
		end
	end
	if rawget(class, "copySetupTable") == nil then
		rawset(class, "copySetupTable", copySetupTable)
	end
end

local function declare(name, isCpp)
	local class = classes[name]
	if not class then
		class = {}
		classes[name] = class
	end
	rawset(class, "__className", name)
	if isCpp or rawget(class, "__isCpp") == nil then
		rawset(class, "__isCpp", isCpp and true or false)
	end
	return class
end

-- The class table of a declared class; nil for a name never declared.
function getClass(name)
	return classes[name]
end

-- Declares the class of a native class. Declaring again keeps the table and its bindings.
function createCppClass(name)
	return declare(name, true)
end

-- Links a class to its base (none when baseName is nil or unknown) and returns the class table.
function setupMetatable(name, baseName)
	local class = classes[name] or declare(name, false)
	local base = baseName and classes[baseName] or nil
	rawset(class, "__base", base)
	-- Native code reaches a base class's script functions through this field.
	rawset(class, "super", base)
	setmetatable(class, { __index = base })
	installMetamethods(class)
	return class
end

-- Declares a class written in Lua, derived from a native class or another Lua class.
function createClass(name, baseName)
	declare(name, false)
	return setupMetatable(name, baseName)
end

-- The native class at the end of a class's base chain; nil for a name that is not declared.
function getTopMostCppClassName(name)
	local class = classes[name]
	while class and not rawget(class, "__isCpp") do
		class = rawget(class, "__base")
	end
	return class and rawget(class, "__className") or nil
end

-- Copies the pairs of source into dest. depth counts the table levels copied: 1 shares every
-- sub-table, a negative depth copies all the way down (shared sub-tables stay shared, cycles stay
-- cycles). With keepExisting, keys dest already holds are left alone.
function table.copy_into(dest, source, depth, keepExisting, copies)
	if type(dest) ~= "table" or type(source) ~= "table" then
		return dest
	end
	depth = depth or -1
	copies = copies or {}
	copies[source] = dest
	for key, value in pairs(source) do
		if not (keepExisting and rawget(dest, key) ~= nil) then
			if type(value) == "table" and depth ~= 1 and depth ~= 0 then
				local copy = copies[value]
				if not copy then
					copy = {}
					table.copy_into(copy, value, depth - 1, false, copies)
				end
				value = copy
			end
			rawset(dest, key, value)
		end
	end
	return dest
end

-- JSON text of a value, for the telemetry service. Tables whose keys are exactly 1..n become
-- arrays, other tables objects with their keys in sorted order (so equal data give equal text).
-- Only a table's own pairs count: facts kept in its metatable stay out. Functions, userdata,
-- NaN, infinities and tables met again inside themselves become null.
local jsonEscapes = { ['"'] = '\\"', ['\\'] = '\\\\', ['\b'] = '\\b', ['\f'] = '\\f',
	['\n'] = '\\n', ['\r'] = '\\r', ['\t'] = '\\t' }

local function jsonString(text)
	return '"' .. string.gsub(text, '[%c"\\]', function(c)
		return jsonEscapes[c] or string.format("\\u%04x", string.byte(c))
	end) .. '"'
end

local function jsonNumber(n)
	if n ~= n or n == math.huge or n == -math.huge then
		return "null"
	end
	if n == math.floor(n) and math.abs(n) < 2^53 then
		return string.format("%.0f", n)
	end
	return string.format("%.14g", n)
end

local function jsonValue(value, open, out)
	local kind = type(value)
	if kind == "string" then
		out[#out + 1] = jsonString(value)
	elseif kind == "number" then
		out[#out + 1] = jsonNumber(value)
	elseif kind == "boolean" then
		out[#out + 1] = tostring(value)
	elseif kind == "table" and not open[value] then
		open[value] = true
		local count, keys, isArray = 0, {}, true
		for key in next, value do
			count = count + 1
			keys[count] = key
			isArray = isArray and type(key) == "number" and key >= 1 and key == math.floor(key)
		end
		-- Whole keys from 1 without a gap: count distinct keys all in 1..count.
		for i = 1, isArray and count or 0 do
			if rawget(value, i) == nil then isArray = false break end
		end
		if count > 0 and isArray then
			out[#out + 1] = "["
			for i = 1, count do
				if i > 1 then out[#out + 1] = "," end
				jsonValue(rawget(value, i), open, out)
			end
			out[#out + 1] = "]"
		else
			table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
			out[#out + 1] = "{"
			for i, key in ipairs(keys) do
				if i > 1 then out[#out + 1] = "," end
				out[#out + 1] = jsonString(tostring(key))
				out[#out + 1] = ":"
				jsonValue(rawget(value, key), open, out)
			end
			out[#out + 1] = "}"
		end
		open[value] = nil
	else
		out[#out + 1] = "null"
	end
end

-- pretty is accepted for the callers' sake; the text is always compact.
function serializeToJSON(value, pretty)
	local out = {}
	jsonValue(value, {}, out)
	return table.concat(out)
end

-- ---- table serialisation ------------------------------------------------------------------------
-- serializeTable(name, t, fileName, indent) returns the Lua text that assigns t to name, and a
-- failure flag. Native code writes the file (atomically, and scrambled); the text holds only table
-- constructors, strings, numbers and booleans, which the engine's data-only reader accepts.

local format, byte, concat, sort, tostring = string.format, string.byte, table.concat, table.sort, tostring
local keywords = {}
for word in ("and break do else elseif end false for function if in local nil not or repeat return then true until while"):gmatch("%a+") do
	keywords[word] = true
end

local find = string.find
local special = '[%c"\\\128-\255]'

local function quote(text)
	if not find(text, special) then
		return '"' .. text .. '"'
	end
	return '"' .. text:gsub(special, function(c)
		if c == '"' then return '\\"' end
		if c == "\\" then return "\\\\" end
		if c == "\n" then return "\\n" end
		if c == "\r" then return "\\r" end
		if c == "\t" then return "\\t" end
		return format("\\%03d", byte(c))
	end) .. '"'
end

local function number(n)
	if n ~= n then
		-- Lua has no literal for NaN; the data-only reader accepts this one expression.
		return "0/0"
	elseif n == math.huge then
		return "1e999"
	elseif n == -math.huge then
		return "-1e999"
	elseif n == math.floor(n) and n > -1e15 and n < 1e15 then
		return format("%d", n)
	end
	return format("%.17g", n)
end

local function scalar(value)
	local kind = type(value)
	if kind == "string" then
		return quote(value)
	elseif kind == "number" then
		return number(value)
	elseif kind == "boolean" then
		return value and "true" or "false"
	end
	return nil
end

local function keyText(key)
	if type(key) == "string" and key:match("^[%a_][%w_]*$") and not keywords[key] then
		return key
	end
	local text = scalar(key)
	return text and ("[" .. text .. "]") or nil
end

local function keyOrder(a, b)
	local ta, tb = type(a), type(b)
	if ta ~= tb then
		return ta == "number" or (ta == "string" and tb == "boolean")
	end
	if ta == "boolean" then
		return (not a) and b
	end
	return a < b
end

-- The keys in keyOrder. Numbers and strings are sorted apart with the plain comparison, which costs
-- no script call per comparison, then joined with the booleans behind them; a key of any other kind
-- takes the whole set through keyOrder, as before.
local function sortedKeys(t)
	local numbers, strings = {}, {}
	local hasFalse, hasTrue = false, false
	for key in pairs(t) do
		local kind = type(key)
		if kind == "number" then
			numbers[#numbers + 1] = key
		elseif kind == "string" then
			strings[#strings + 1] = key
		elseif key == false then
			hasFalse = true
		elseif key == true then
			hasTrue = true
		else
			local keys = {}
			for each in pairs(t) do
				keys[#keys + 1] = each
			end
			sort(keys, keyOrder)
			return keys
		end
	end
	sort(numbers)
	sort(strings)
	local n = #numbers
	for i = 1, #strings do
		numbers[n + i] = strings[i]
	end
	if hasFalse then
		numbers[#numbers + 1] = false
	end
	if hasTrue then
		numbers[#numbers + 1] = true
	end
	return numbers
end

-- The text goes into out piece by piece (n pieces so far; the new count is returned): concat joins
-- them once at the end. Key texts are worked out once per key in a save (keyTexts; false for a key
-- that is not written).
local function writeTable(out, n, t, indent, open, keyTexts)
	if open[t] then
		error("a table holds itself")
	end
	open[t] = true
	local keys = sortedKeys(t)
	n = n + 1
	out[n] = "{\n"
	local inner = indent .. "\t"
	for i = 1, #keys do
		local key = keys[i]
		local value = t[key]
		local k = keyTexts[key]
		if k == nil then
			k = keyText(key) or false
			keyTexts[key] = k
		end
		local isTable = type(value) == "table"
		local v = isTable or scalar(value)
		if k and v then
			out[n + 1], out[n + 2], out[n + 3] = inner, k, " = "
			n = n + 3
			if isTable then
				n = writeTable(out, n, value, inner, open, keyTexts)
			else
				n = n + 1
				out[n] = v
			end
			n = n + 1
			out[n] = ",\n"
		end
	end
	out[n + 1], out[n + 2] = indent, "}"
	open[t] = nil
	return n + 2
end

function serializeTable(name, t, fileName, indent)
	if type(name) ~= "string" or type(t) ~= "table" then
		return "", true
	end
	local out = { name, " = " }
	local ok, n = pcall(writeTable, out, 2, t, "", {}, {})
	if not ok then
		return "", true
	end
	out[n + 1] = "\n"
	return concat(out), false
end
