r = a < b < c
s = x not in y
