"""FAT volumes that Python makes over its own block devices, as fsck.fat and mtools see them, and
volumes mtools made, as Python reads them."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

BINARY = sys.argv.pop(1)
MTOOLS_ENV = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLS_NO_VFAT="0")

# A RAM block device with the ioctl protocol, loaded from and saved to a host file.
PRELUDE = textwrap.dedent("""
    import os, storage

    class RamDisk:
        def __init__(self, blocks, data=None):
            self.blocks = blocks
            self.data = bytearray(data) if data else bytearray(blocks * 512)
        def readblocks(self, n, buf):
            buf[:] = self.data[n * 512:n * 512 + len(buf)]
        def writeblocks(self, n, buf):
            self.data[n * 512:n * 512 + len(buf)] = buf
        def ioctl(self, op, arg):
            if op == 4:
                return self.blocks
            if op == 5:
                return 512
            return 0

    def load(name):
        with open(name, "rb") as f:
            data = f.read()
        return RamDisk(len(data) // 512, data)

    def save(disk, name):
        with open(name, "wb") as f:
            f.write(disk.data)

    def err(label, fn, *args):
        try:
            fn(*args)
            print(label, "ok")
        except OSError as e:
            print(label, e.errno)
""")


def mtools(*args, image):
    out = subprocess.run([args[0], "-i", image, *args[1:]], capture_output=True, timeout=60, env=MTOOLS_ENV)
    if out.returncode != 0:
        raise AssertionError("%s failed: %s" % (args, out.stderr.decode()))
    return out.stdout


class VfsFatInterop(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name
        os.mkdir(os.path.join(self.dir, "sd"))

    def run_board(self, body):
        path = os.path.join(self.dir, "main.py")
        with open(path, "w") as f:
            f.write(PRELUDE + textwrap.dedent(body))
        p = subprocess.run([BINARY, "run", "--heap", "4M", path], capture_output=True, timeout=120)
        out = p.stdout.decode().replace("\r\n", "\n")
        self.assertEqual(p.returncode, 0, out + p.stderr.decode())
        return out

    def image(self):
        return os.path.join(self.dir, "disk.img")

    def fsck(self):
        p = subprocess.run(["fsck.fat", "-n", self.image()], capture_output=True, timeout=60)
        self.assertEqual(p.returncode, 0, p.stdout.decode() + p.stderr.decode())

    def test_formatted_volume_with_files_passes_fsck_and_reads_in_mtools(self):
        out = self.run_board("""
            disk = RamDisk(2048)
            storage.VfsFat.mkfs(disk)
            fs = storage.VfsFat(disk)
            storage.mount(fs, "/sd")
            os.mkdir("/sd/lib")
            with open("/sd/hello.txt", "w") as f:
                f.write("hello from the board\\n")
            with open("/sd/lib/A long file name.py", "wb") as f:
                f.write(bytes(range(256)) * 40)
            # Relative paths reach the mount below the current directory.
            with open("sd/relative.txt", "w") as f:
                f.write("relative")
            fs.label = "KLTEST"
            print(sorted(os.listdir("/sd")), os.listdir("/sd/lib"))
            print(os.stat("/sd/lib/A long file name.py")[6], os.stat("/sd/lib")[0])
            st = os.statvfs("/sd")
            print(st[0], st[9], st[3] < st[2])
            print(fs.label, fs.readonly)
            storage.umount("/sd")
            save(disk, "/disk.img")
        """)
        self.assertEqual(out.splitlines(), [
            "['hello.txt', 'lib', 'relative.txt'] ['A long file name.py']",
            "10240 16384",
            "512 255 True",
            "KLTEST False",
        ])
        self.fsck()
        listing = mtools("mdir", "-b", "::/", image=self.image()).decode()
        self.assertIn("::/hello.txt", listing)
        self.assertIn("::/relative.txt", listing)
        self.assertEqual(mtools("mtype", "::/hello.txt", image=self.image()), b"hello from the board\n")
        data = mtools("mtype", "::/lib/A long file name.py", image=self.image())
        self.assertEqual(data, bytes(range(256)) * 40)
        self.assertIn("KLTEST", mtools("mlabel", "-s", "::", image=self.image()).decode())

    def test_a_failing_device_sync_is_an_error(self):
        out = self.run_board("""
            class FailingSync(RamDisk):
                fail = False
                def ioctl(self, op, arg):
                    if op == 3 and self.fail:
                        return -5
                    return RamDisk.ioctl(self, op, arg)
            disk = FailingSync(256)
            storage.VfsFat.mkfs(disk)
            storage.mount(storage.VfsFat(disk), "/sd")
            f = open("/sd/data.bin", "wb")
            f.write(b"x" * 600)
            disk.fail = True
            err("close", f.close)
            disk.fail = False
            with open("/sd/ok.bin", "wb") as f:
                f.write(b"y")
            print(sorted(os.listdir("/sd")))
        """)
        self.assertEqual(out.splitlines(), ["close 5", "['data.bin', 'ok.bin']"])

    def test_rename_replaces_only_files_and_keeps_the_target_on_failure(self):
        out = self.run_board("""
            disk = RamDisk(1024)
            storage.VfsFat.mkfs(disk)
            storage.mount(storage.VfsFat(disk), "/sd")
            for name, text in (("a", "A"), ("b", "B")):
                with open("/sd/" + name, "w") as f:
                    f.write(text)
            os.mkdir("/sd/d")
            os.mkdir("/sd/e")
            os.rename("/sd/a", "/sd/b")
            print(sorted(os.listdir("/sd")), open("/sd/b").read())
            err("file onto dir", os.rename, "/sd/b", "/sd/d")
            err("dir onto file", os.rename, "/sd/e", "/sd/b")
            err("missing onto file", os.rename, "/sd/nothing", "/sd/b")
            err("across mounts", os.rename, "/sd/b", "/b")
            print(sorted(os.listdir("/sd")), open("/sd/b").read())
            err("remove dir", os.remove, "/sd/d")
            err("rmdir file", os.rmdir, "/sd/b")
            err("mkdir at mount point", os.mkdir, "/sd")
            err("open missing", open, "/sd/missing")
            storage.umount("/sd")
            save(disk, "/disk.img")
        """)
        self.assertEqual(out.splitlines(), [
            "['b', 'd', 'e'] A",
            "file onto dir 17",
            "dir onto file 17",
            "missing onto file 2",
            "across mounts 1",
            "['b', 'd', 'e'] A",
            "remove dir 21",
            "rmdir file 20",
            "mkdir at mount point 17",
            "open missing 2",
        ])
        self.fsck()

    def test_mount_rules_and_write_protection(self):
        out = self.run_board("""
            disk = RamDisk(256)
            fs = storage.VfsFat(disk)
            err("mount unformatted", storage.mount, fs, "/sd")
            storage.VfsFat.mkfs(disk)
            fs = storage.VfsFat(disk)
            try:
                storage.mount(fs, "/nodir")
            except RuntimeError as e:
                print(e)
            err("second root", storage.mount, storage.VfsFat(disk), "/")
            try:
                storage.mount(disk, "/sd")
            except TypeError:
                print("not a filesystem")
            storage.mount(fs, "/sd", readonly=True)
            print(storage.getmount("/sd") is fs, fs.readonly)
            err("write while host owns it", open, "/sd/x", "w")
            err("mkdir while host owns it", os.mkdir, "/sd/x")
            storage.remount("/sd", False)
            with open("/sd/x", "w") as f:
                f.write("now")
            print(open("/sd/x").read(), fs.readonly)
            os.chdir("/sd")
            print(os.getcwd(), os.listdir())
            os.chdir("/")
            err("remount non-mount", storage.remount, "/sd/x")
            storage.umount(fs)
            err("umount again", storage.umount, fs)
            err("getmount gone", storage.getmount, "/sd")
            print(os.listdir("/sd"))
        """)
        self.assertEqual(out.splitlines(), [
            "mount unformatted 19",
            "Mount point directory missing",
            "second root 1",
            "not a filesystem",
            "True True",
            "write while host owns it 30",
            "mkdir while host owns it 30",
            "now False",
            "/sd ['x']",
            "remount non-mount 22",
            "umount again 22",
            "getmount gone 22",
            "[]",
        ])

    def test_volume_made_by_mkfs_fat_with_mtools_files_reads_back(self):
        subprocess.run(["mkfs.fat", "-C", "-n", "HOSTVOL", self.image(), "1024"], check=True, capture_output=True)
        src = os.path.join(self.dir, "src.txt")
        with open(src, "w") as f:
            f.write("written by mtools\n" * 100)
        mtools("mmd", "::/docs", image=self.image())
        mtools("mcopy", src, "::/docs/Notes from the host.txt", image=self.image())
        out = self.run_board("""
            fs = storage.VfsFat(load("/disk.img"))
            storage.mount(fs, "/sd")
            print(fs.label, os.listdir("/sd/docs"))
            with open("/sd/docs/Notes from the host.txt") as f:
                lines = f.readlines()
            print(len(lines), lines[0])
            with open("/sd/docs/Notes from the host.txt", "rb") as f:
                f.seek(-18, 2)
                print(f.read())
        """)
        self.assertEqual(out.splitlines(), [
            "HOSTVOL ['Notes from the host.txt']",
            "100 written by mtools",
            "",
            "b'written by mtools\\n'",
        ])


if __name__ == "__main__":
    unittest.main()
