for i in range(10):
    if i == 3:
        continue
    if i == 5:
        break
else:
    pass
for x in y:
    break
else:
    z = 1
while c:
    x += 1
else:
    w = 2
