local items = {}
for k = 0, 999 do items[k] = {x = 0, y = 0, z = 0.0} end
for i = 1, 1000000 do
    local k = i % 1000
    items[k].x = items[k].x + 1
    items[k].y = items[k].y + items[k].x
    items[k].z = items[k].z + items[k].y
end
print(items[7].y)
