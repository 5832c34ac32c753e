#!/usr/bin/env python3
"""Checks of code_layout.py's reading of a GNU ld map and of the order it writes."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import code_layout as cl  # noqa: E402

LIBC = "/usr/lib32/libc.a"

# The shapes a GNU ld map takes: output sections with their figures on the same line or the
# next, input sections likewise, fill, symbols, and the cross reference table at the end.
MAP = """\
Archive member included to satisfy reference by file (symbol)

Linker script and memory map

LOAD /usr/lib32/crt1.o
.text           0x08049000     0x3000
 *(.text.unlikely .text.*_unlikely .text.unlikely.*)
 .text          0x08049000       0x20 /usr/lib32/crt1.o
                0x08049000                _start
 .text._Z19ov_execute_bytecodeP16_ov_code_state_tj
                0x08049020      0x400 py/libov_vm.a(vm.cpp.o)
                0x08049020                _Z19ov_execute_bytecodeP16_ov_code_state_tj
 *fill*         0x08049420        0x0
 .text          0x08049420      0x100 /usr/lib32/libc.a(memcmp-ssse3.o)
 .text.sse4.2   0x08049520      0x100 /usr/lib32/libc.a(memcmp-sse4.o)
 .text          0x08049620      0x100 /usr/lib32/libc.a(memcmp-ia32.o)
 .text          0x08049720      0x200 /usr/lib32/libc.a(dl-load.o)
 .text          0x08049920      0x200 /usr/lib32/libc.a(dl-open.o)
 .text._Z3fooj  0x08049b20       0x80 shared-bindings/foo/libov_bindings_foo.a(foo.cpp.o)
 .text._Z3barj  0x08049ba0       0x80 py/libov_types.a(objstr.cpp.o)
 .text.empty    0x08049c20        0x0 py/libov_types.a(objstr.cpp.o)

.rodata         0x0804c000     0x1000
 .rodata        0x0804c000      0x100 /usr/lib32/libc.a(C-ctype.o)
 .rodata        0x0804c100       0x40 /usr/lib32/libc.a(global-locale.o)
 .rodata.str1.1
                0x0804c140       0x20 py/libov_vm.a(vm.cpp.o)
 .rodata        0x0804c160       0x20 /usr/lib32/libc.a(dl-open.o)
                0x0804c160                dl_open_table
 .rodata.other  0x0804c180       0x20 /usr/lib32/libc.a(dl-open.o)
                0x0804c180                dl_open_other
OUTPUT(kelvantir elf32-i386)

Cross Reference Table

Symbol                                            File
_nl_C_LC_CTYPE                                    /usr/lib32/libc.a(C-ctype.o)
                                                  /usr/lib32/libc.a(global-locale.o)
_nl_global_locale                                 /usr/lib32/libc.a(global-locale.o)
                                                  /usr/lib32/libc.a(memcmp-ssse3.o)
dl_open_table                                     /usr/lib32/libc.a(dl-open.o)
                                                  /usr/lib32/libc.a(memcmp-sse4.o)
dl_open_other                                     /usr/lib32/libc.a(dl-open.o)
                                                  /usr/lib32/libc.a(dl-load.o)
"""


class MapTest(unittest.TestCase):
    def setUp(self):
        self.sections = cl.parse_map(MAP)
        self.by_file = {(s.file, s.name): s for s in self.sections}

    def test_sections_with_figures_on_either_line(self):
        vm = self.by_file[("py/libov_vm.a(vm.cpp.o)", ".text._Z19ov_execute_bytecodeP16_ov_code_state_tj")]
        self.assertEqual((vm.addr, vm.size, vm.out), (0x08049020, 0x400, ".text"))
        strs = self.by_file[("py/libov_vm.a(vm.cpp.o)", ".rodata.str1.1")]
        self.assertEqual((strs.addr, strs.size, strs.out), (0x0804c140, 0x20, ".rodata"))
        # Empty sections, fill and the cross reference table are not sections.
        self.assertEqual(len(self.sections), 14)
        self.assertNotIn(("py/libov_types.a(objstr.cpp.o)", ".text.empty"), self.by_file)

    def test_cross_references(self):
        self.assertEqual(cl.parse_cref(MAP), [
            ("_nl_C_LC_CTYPE", LIBC + "(C-ctype.o)", {LIBC + "(global-locale.o)"}),
            ("_nl_global_locale", LIBC + "(global-locale.o)", {LIBC + "(memcmp-ssse3.o)"}),
            ("dl_open_table", LIBC + "(dl-open.o)", {LIBC + "(memcmp-sse4.o)"}),
            ("dl_open_other", LIBC + "(dl-open.o)", {LIBC + "(dl-load.o)"})])
        symbols = cl.parse_symbols(MAP)
        self.assertEqual(symbols["_start"], 0x08049000)
        self.assertEqual(symbols["dl_open_table"], 0x0804c160)
        self.assertNotIn("_nl_C_LC_CTYPE", symbols)

    def test_patterns(self):
        self.assertEqual(cl.pattern(self.by_file[("/usr/lib32/crt1.o", ".text")]), "*crt1.o(.text)")
        self.assertEqual(cl.pattern(self.by_file[(LIBC + "(memcmp-sse4.o)", ".text.sse4.2")]),
                         "*libc.a:memcmp-sse4.o(.text.sse4.2)")


class OrderTest(unittest.TestCase):
    def setUp(self):
        self.sections = [s for s in cl.parse_map(MAP) if s.out == ".text"]
        self.index = {(cl.member(s.file)[1], s.name): i for i, s in enumerate(self.sections)}

    def names(self, chosen):
        return [cl.member(self.sections[i].file)[1] for i in chosen]

    def test_order(self):
        ix = self.index
        counts = {ix[("vm.cpp.o", ".text._Z19ov_execute_bytecodeP16_ov_code_state_tj")]: 5,
                  ix[("crt1.o", ".text")]: 5,
                  ix[("foo.cpp.o", ".text._Z3fooj")]: 2,
                  ix[("objstr.cpp.o", ".text._Z3barj")]: 2,
                  ix[("memcmp-ssse3.o", ".text")]: 3,
                  ix[("dl-load.o", ".text")]: 1}
        chosen, counts = cl.order(self.sections, counts)
        # What every run enters comes first, in the probe's order; a module's section follows
        # the core's of the same count; the CPU variants of memcmp all come with the one
        # entered; dl-load's neighbour dl-open is no variant of it and stays out.
        self.assertEqual(self.names(chosen),
                         ["crt1.o", "vm.cpp.o", "memcmp-ssse3.o", "memcmp-sse4.o", "memcmp-ia32.o",
                          "objstr.cpp.o", "foo.cpp.o", "dl-load.o"])
        self.assertEqual(counts[ix[("memcmp-ia32.o", ".text")]], 3)

    def test_data_follows_code_and_the_data_it_refers_to(self):
        ix = self.index
        counts = {ix[("memcmp-ssse3.o", ".text")]: 3, ix[("vm.cpp.o", ".text._Z19ov_execute_bytecodeP16_ov_code_state_tj")]: 1}
        chosen, counts = cl.order(self.sections, counts)
        rodata = [s for s in cl.parse_map(MAP) if s.out == ".rodata"]
        placed = cl.data_order(rodata, self.sections, chosen, cl.parse_cref(MAP),
                               cl.parse_symbols(MAP))
        # memcmp-ssse3 refers to the global locale, which refers to the ctype tables; the
        # memcmp-sse4 variant came along and names a table of dl-open, whose code was not
        # entered: that table comes first, then the rest of dl-open's data.
        self.assertEqual([(cl.member(s.file)[1], s.name) for s in placed],
                         [("global-locale.o", ".rodata"), ("C-ctype.o", ".rodata"),
                          ("dl-open.o", ".rodata"), ("dl-open.o", ".rodata.other"),
                          ("vm.cpp.o", ".rodata.str1.1")])
        # Data of a file that nothing running names stays where it was.
        counts = {ix[("vm.cpp.o", ".text._Z19ov_execute_bytecodeP16_ov_code_state_tj")]: 1}
        chosen, counts = cl.order(self.sections, counts)
        placed = cl.data_order(rodata, self.sections, chosen, cl.parse_cref(MAP),
                               cl.parse_symbols(MAP))
        self.assertEqual([cl.member(s.file)[1] for s in placed], ["vm.cpp.o"])


class ScriptTest(unittest.TestCase):
    def test_script(self):
        secs = cl.parse_map(MAP)
        text = [s for s in secs if s.out == ".text"][:2]
        rodata = [s for s in secs if s.out == ".rodata"][:2]
        out = cl.script(text, rodata)
        self.assertIn("  .text.hot :\n  {\n    *crt1.o(.text)\n"
                      "    *libov_vm.a:vm.cpp.o(.text._Z19ov_execute_bytecodeP16_ov_code_state_tj)\n"
                      "  }\n}\nINSERT BEFORE .text;\n", out)
        # Read-only data goes hottest last, behind .rodata.
        self.assertIn("    *libc.a:global-locale.o(.rodata)\n    *libc.a:C-ctype.o(.rodata)\n"
                      "  }\n}\nINSERT AFTER .rodata;\n", out)

    def test_nothing_traced_changes_nothing(self):
        self.assertNotIn(".hot", cl.script([], []))


if __name__ == "__main__":
    unittest.main()
