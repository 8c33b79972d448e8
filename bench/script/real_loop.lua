local x = 0.0
for i = 1, 5000000 do
    local a = i * 0.5
    local b = i + 1.0
    x = x + a / b
end
