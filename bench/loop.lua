-- The loop of loop.qel in Lua 5.4: the same hash, the same memory cells, the
-- same subroutine, on 32-bit values kept as integers masked to 32 bits. The
-- iteration count is the first argument, in hexadecimal.
local n = tonumber(arg[1], 16)
local cells = {0, 0}

local function mix()
  local c = cells[2]
  c = (c >> 1) | (c & 0x80000000)             -- arithmetic shift of a 32-bit value
  local x = cells[1]
  local h = x ~ c
  local low = ((x & 0xFF) ~ 0x80) - 0x80      -- low byte, sign-extended
  local t = (h + low) & 0xF0FFFFFF
  cells[2] = t
  return t
end

local h = 0x12345678
local sum = h
for i = n, 1, -1 do
  cells[1] = ((h + i) * 0x9E3779B1) & 0xFFFFFFFF
  h = mix()
  sum = (sum + h) & 0xFFFFFFFF
end
io.write(string.format(" %X \n", sum))
