local r = {x = 0, y = 0, z = 0.0}
for i = 1, 5000000 do
    r.x = r.x + 1
    r.y = r.y + r.x
    r.z = r.z + r.y
end
