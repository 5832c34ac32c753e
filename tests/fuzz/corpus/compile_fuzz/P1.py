for x in y:
    break
else:
    z = 1
