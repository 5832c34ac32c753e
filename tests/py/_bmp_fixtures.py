# The BMP files that _bmp/make.py writes, for the OnDiskBitmap tests that read them from the
# host's folder (importing this module also keeps those tests to the host).
DIR = "_bmp/"
NAMES = ("p1.bmp", "p4.bmp", "p8.bmp", "p4core.bmp", "d555.bmp", "d565.bmp", "d24.bmp", "d32.bmp")
