// A host folder that stands in for the drive until the filesystem layer mounts one: the
// folder of the script run by `kelvantir run` is "/", and the current directory is "/", so a
// program finds its neighbouring modules and files as it would on the board.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "py/builtin.h"
#include "py/reader.h"
#include "py/runtime.h"
#include "shared/runtime/hostfs.h"

static char hostfs_root[4096] = ".";

void ov_hostfs_set_root_from_script(const char *script_path) {
    const char *slash = strrchr(script_path, '/');
    size_t len = slash == NULL ? 0 : (size_t)(slash - script_path);
    if (slash == script_path) {
        len = 1;  // a script in the host's root directory
    }
    if (len == 0) {
        strcpy(hostfs_root, ".");
    } else if (len < sizeof(hostfs_root)) {
        memcpy(hostfs_root, script_path, len);
        hostfs_root[len] = '\0';
    }
}

// The host path of a drive path; false when it does not fit.
static bool host_path(const char *path, char *out, size_t out_size) {
    while (*path == '/') {
        path++;
    }
    size_t root_len = strlen(hostfs_root);
    size_t path_len = strlen(path);
    if (root_len + 1 + path_len + 1 > out_size) {
        return false;
    }
    memcpy(out, hostfs_root, root_len);
    out[root_len] = '/';
    memcpy(out + root_len + 1, path, path_len + 1);
    return true;
}

ov_import_stat_t ov_vfs_import_stat(const char *path) {
    char full[4096 + 256];
    struct stat st;
    if (!host_path(path, full, sizeof(full)) || stat(full, &st) != 0) {
        return OV_IMPORT_STAT_NO_EXIST;
    }
    if (S_ISDIR(st.st_mode)) {
        return OV_IMPORT_STAT_DIR;
    }
    return S_ISREG(st.st_mode) ? OV_IMPORT_STAT_FILE : OV_IMPORT_STAT_NO_EXIST;
}

typedef struct _hostfs_reader_t {
    int fd;
    uint16_t len;
    uint16_t pos;
    uint8_t buf[256];
} hostfs_reader_t;

static uint32_t hostfs_readbyte(void *data) {
    hostfs_reader_t *r = (hostfs_reader_t *)data;
    if (r->pos == r->len) {
        if (r->fd < 0) {
            return OV_READER_EOF;
        }
        ssize_t n = read(r->fd, r->buf, sizeof(r->buf));
        if (n <= 0) {
            close(r->fd);
            r->fd = -1;
            return OV_READER_EOF;
        }
        r->len = (uint16_t)n;
        r->pos = 0;
    }
    return r->buf[r->pos++];
}

static void hostfs_close(void *data) {
    hostfs_reader_t *r = (hostfs_reader_t *)data;
    if (r->fd >= 0) {
        close(r->fd);
        r->fd = -1;
    }
    m_del_obj(hostfs_reader_t, r);
}

void ov_reader_new_file(ov_reader_t *reader, qstr filename) {
    char full[4096 + 256];
    if (!host_path(qstr_str(filename), full, sizeof(full))) {
        ov_raise_OSError(ENAMETOOLONG);
    }
    hostfs_reader_t *r = m_new_obj(hostfs_reader_t);
    r->fd = open(full, O_RDONLY | O_CLOEXEC);
    if (r->fd < 0) {
        int err = errno;
        m_del_obj(hostfs_reader_t, r);
        ov_raise_OSError(err);
    }
    r->len = 0;
    r->pos = 0;
    reader->data = r;
    reader->readbyte = hostfs_readbyte;
    reader->close = hostfs_close;
}
