s = {y for y in a for z in y}
