if a:
	if b:
        pass
  elif c:
    x
else:
  y
