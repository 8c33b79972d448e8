local s, total = "", 0
for i = 1, 1000000 do
    s = s .. "x"
    if #s >= 1000 then s = "" end
    total = total + #s
end
print(total)
