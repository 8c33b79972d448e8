local x, y = 0.0, 1.5
for i = 1, 20000000 do
    y = -y
    x = x + y * 0.5 + 0.25
end
print(x)
