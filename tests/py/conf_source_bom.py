# Saved by an editor that writes a UTF-8 byte-order mark first: the mark is not part of
# the program, so the first statement is a statement and not the name "\ufeffprint".
print("first line runs")
name = "café"
print(name, len(name))
