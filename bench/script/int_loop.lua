local sum = 0
for i = 1, 20000000 do
    local t = i & 7
    sum = (sum ~ i) + t
end
