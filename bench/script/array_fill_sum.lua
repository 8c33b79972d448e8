local a = {}
for i = 0, 999999 do a[i] = 0 end
local sum = 0
for round = 1, 10 do
    for i = 0, 999999 do a[i] = i end
    for i = 0, 999999 do sum = sum + a[i] end
end
