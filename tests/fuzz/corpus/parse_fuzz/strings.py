s = b'\x00\xff' + rb'\d' ; t = '''a
'b'
''' "\u20ac\U0001F600\N{X}"
