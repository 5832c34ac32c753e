x = f'{a!r:>{w}} {b[1:2]} {c=}' 'plain{' f"{f'{d}'}"
