-- The loop of loop.qel in LuaJIT 2.1: the same hash, the same memory cells,
-- the same subroutine, on 32-bit values with the bit library. Numbers are
-- doubles, so the 32-bit multiply is done exactly in two 16-bit halves. The
-- iteration count is the first argument, in hexadecimal.
local bit = require("bit")
local band, bxor, arshift, tobit = bit.band, bit.bxor, bit.arshift, bit.tobit
local n = tonumber(arg[1], 16)
local cells = {0, 0}

-- The low 32 bits of a * b, for 32-bit a and b.
local function mul32(a, b)
  local lo = band(b, 0xFFFF)
  local hi = bit.rshift(b, 16)
  return tobit(a * lo + band(a * hi, 0xFFFF) * 65536)
end

local function mix()
  local x = cells[1]
  local h = bxor(x, arshift(cells[2], 1))
  local low = arshift(bit.lshift(x, 24), 24)      -- low byte, sign-extended
  local t = band(h + low, tobit(0xF0FFFFFF))
  cells[2] = t
  return t
end

local h = 0x12345678
local sum = h
for i = n, 1, -1 do
  cells[1] = mul32(tobit(h + i), tobit(0x9E3779B1))
  h = mix()
  sum = tobit(sum + h)
end
io.write(string.format(" %X \n", bit.tobit(sum) % 0x100000000))
