loaded = True
raise ValueError("module body failed")
