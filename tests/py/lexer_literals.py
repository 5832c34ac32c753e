# String, bytes and number literals, joined literals, escapes, f-strings and line structure,
# as the lexer reads them.
print('a' "b" 'c', 'a' 'b' == 'ab')
print('\x41\101\u00e9\U0001F600|', len('\U0001F600'), len('\xe9'), '\0' == '\x00')
print(b'\x00\xff' b'\n', rb'\d', br'\x', b'\u1234', len(b'\u1234'))
print(r'\n', r'\'', u'u', '\q', len('\q'))
print('\a\b\f\n\r\t\v\\\'\"'.encode())
print('''a'b"c''', """x
y""", '''''' == '')
print('a\
b', 'caf\xe9')
print(0x1e5, 0X1F, 0o17, 0B11, 1_000, 00, 0_0, 0xdead_beef)
print(1e5, 1_000.5, .5, 5., 1E3, 2e-1, 1_0e1_0 > 1e9)
print(1_000.5j, 2j, 1e3j, .5j)

x, w, s = 5, 6, 'ab'
d = {'k': [1, 2], 'a:b': 3}
print(f'{x!r:>{w}}|{s!s:^6}|{s!r}')
print(f'{x=}', f'{s=}', f'{s = }', f'{x=:>4}', f'{x = !s}')
print(f'{d["k"][1:2]}', f'{d["a:b"]}', f"{d['k'][0]:03}")
print('{x}' f'{s}' '}', f'\x7b{s}\x7d', f'{{{s}}}', f'a{x:>4}b{{c}}')
print(f"{f'{x}'}", f'{(lambda: 1)()}', f'{":"}', f'{x!=s}', f'{x if x else s}')
print(f'{x}' f'{s}', f'{x}' 'plain' f'{w}', f'''{x}
{s}''')
print(f'{3.5:.2f}', f'{x:#x}', f'{"q"!r}', f'{[1, 2][x - 5]}', f'{ {"a": 1}["a"] }')

# Line structure: continuations, brackets, comments, blank lines, semicolons.
total = 1 + \
    2 + \
    3
items = [
    1,  # one

    2,
]
print(total, items); print('semicolon')
if total:
    # a comment at a different indent
        # and another

    print('indented block')
exec("y = 1\r\nif y:\r\n  print('crlf')\r\n")
exec("z = 2\rif z:\r  print('cr')\r")
exec("print('no final newline')")
