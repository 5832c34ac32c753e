with open(p) as f, g() as h:
    for i, j in enumerate(f):
        while i < j <= 3 != 4 is not 5 not in y:
            break
    else:
        continue
