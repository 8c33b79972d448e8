local s = ""
for i = 1, 2000000 do
    if i % 100 == 0 then s = "" end
    s = s .. "ab"
end
