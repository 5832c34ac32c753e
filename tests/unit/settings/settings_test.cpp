// The settings reader over a host file: every case of cases.txt through the raw reader and the
// typed getters, plus the buffer limits and the diagnostics the supervisor prints.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/settings.h"

namespace {

// Runs the settings getters against a temporary file, with C stdio behind the reader's byte-source
// interface. A test fills the file with write(); each lookup then opens it through host_open,
// takes bytes from host_read_byte and finishes with host_close. g_path tells the opener which file
// to use, and the two counters show whether opens and closes balance. Diagnostics are captured
// from standard output, so the console has to be started before the first test.
std::string g_path;
int g_open_count, g_close_count;

int host_read_byte(settings_source_t *self) {
    int c = fgetc((FILE *)self->ctx);
    // fgetc gives bytes as 0 to 255, so a 0xFF byte in the file stays distinct from the -1 that
    // marks the end.
    return c == EOF ? -1 : c;
}

void host_close(settings_source_t *self) {
    fclose((FILE *)self->ctx);
    g_close_count++;
}

bool host_open(settings_source_t *src) {
    FILE *f = fopen(g_path.c_str(), "rb");
    if (!f) {
        return false;
    }
    // Counted only once fopen has succeeded: a failed open leaves nothing to close, and counting
    // it would upset the balance check. From here the FILE belongs to the source until host_close.
    g_open_count++;
    src->read_byte = host_read_byte;
    src->close = host_close;
    src->ctx = f;
    return true;
}

// Lets one line of cases.txt carry line ends and arbitrary bytes. For \xc3 the two characters
// after the x are parsed as hex to 0xC3 and then skipped; any other escaped character stands for
// itself, so two backslashes give one. A lone backslash at the end is kept.
std::string unescape(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char e = s[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': out += (char)strtol(s.substr(i + 1, 2).c_str(), nullptr, 16); i += 2; break;
            default: out += e; break;
        }
    }
    return out;
}

// The position in the list is cast straight to settings_err_t, so the names must stay in the order
// of that enum. An unknown name records a failure and the run goes on.
settings_err_t err_named(const std::string &name) {
    static const char *const names[] = {"OK", "OPEN", "UNICODE", "LENGTH", "NOT_FOUND", "BAD_VALUE"};
    for (int i = 0; i < 6; i++) {
        if (name == names[i]) {
            return (settings_err_t)i;
        }
    }
    ADD_FAILURE() << "no error " << name;
    return SETTINGS_OK;
}

class Settings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The diagnostics go to the console, which the host attaches to standard output.
        host_console_start(false);
        serial_early_init();
        serial_init();
    }
    void SetUp() override {
        // mkstemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/settings-test-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        g_path = name;
        settings_set_opener(host_open);
        g_open_count = g_close_count = 0;
    }
    void TearDown() override {
        unlink(g_path.c_str());
        settings_set_opener(nullptr);
    }
    void write(const std::string &contents) {
        // The temporary stream is flushed and closed at the end of this statement, so the next
        // lookup sees the whole text. Opening it also discards the old contents.
        std::ofstream(g_path, std::ios::binary) << contents;
    }
};

TEST_F(Settings, TableOfLines) {
    std::ifstream in(std::string(OV_SOURCE_DIR) + "/tests/unit/settings/cases.txt");
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> f;
        size_t at = 0;
        // Only the first three separators split the line, so the file contents in the last field
        // may themselves contain " | ".
        for (int i = 0; i < 3; i++) {
            size_t bar = line.find(" | ", at);
            ASSERT_NE(bar, std::string::npos) << line;
            f.push_back(line.substr(at, bar - at));
            at = bar + 3;
        }
        f.push_back(line.substr(at));
        SCOPED_TRACE(line);
        write(unescape(f[3]));
        const char *key = f[1].c_str();
        std::string getter = f[2].substr(0, f[2].find(':'));
        // Cut at the first colon, so the wanted text may hold more of them. "int:42" wants the
        // value 42, while "int:!BAD_VALUE" wants that error.
        std::string want = f[2].substr(f[2].find(':') + 1);
        settings_err_t want_err = want[0] == '!' ? err_named(want.substr(1)) : SETTINGS_OK;
        settings_err_t err;
        testing::internal::CaptureStdout();
        if (getter == "str" || getter == "raw") {
            char buf[64];
            bool quoted = false;
            err = getter == "str" ? settings_get_str(key, buf, sizeof(buf)) : settings_get_buf_terminated(key, buf, sizeof(buf), &quoted);
            if (err == SETTINGS_OK) {
                EXPECT_EQ(std::string(buf), unescape(want));
            }
        } else if (getter == "int") {
            // A value no getter would produce by accident: a failed lookup must leave the caller's
            // default as it was.
            int32_t v = 12345;
            err = settings_get_int(key, &v);
            EXPECT_EQ(v, err == SETTINGS_OK ? strtoll(want.c_str(), nullptr, 10) : 12345);
        } else if (getter == "float") {
            float v = 0.5f;
            err = settings_get_float(key, &v);
            EXPECT_EQ(v, err == SETTINGS_OK ? strtof(want.c_str(), nullptr) : 0.5f);
        } else {
            bool v = false;
            err = settings_get_bool(key, &v);
            if (err == SETTINGS_OK) {
                EXPECT_EQ(v, want == "true");
            }
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, want_err);
        cases++;
    }
    // Without this, a table with no usable lines would pass.
    EXPECT_GT(cases, 0);
    // Every lookup closed what it opened, whatever it found.
    EXPECT_EQ(g_open_count, g_close_count);
}

// Reaches the open error in two ways, first with an opener that returns false for the deleted
// file, then with no opener set. Neither may touch v.
TEST_F(Settings, NoFileOrNoDrive) {
    unlink(g_path.c_str());
    int32_t v = 7;
    EXPECT_EQ(settings_get_int("KEY", &v), SETTINGS_ERR_OPEN);
    settings_set_opener(nullptr);
    EXPECT_EQ(settings_get_int("KEY", &v), SETTINGS_ERR_OPEN);
    EXPECT_EQ(v, 7);
}

TEST_F(Settings, BufferHoldsLenMinusOneBytes) {
    write("S = \"abcd\"\nU = \"x\\u00e9\"\n");
    char buf[4];
    bool quoted;
    // Four characters and the terminator need five bytes, so a size of 4 fails and a size of 5 is
    // an exact fit.
    EXPECT_EQ(settings_get_buf_terminated("S", buf, 4, &quoted), SETTINGS_ERR_LENGTH);
    char big[5];
    EXPECT_EQ(settings_get_buf_terminated("S", big, 5, &quoted), SETTINGS_OK);
    EXPECT_STREQ(big, "abcd");
    EXPECT_TRUE(quoted);
    // An escape's two bytes fit only whole: "x" plus them needs four bytes with the terminator.
    char three[3];
    EXPECT_EQ(settings_get_buf_terminated("U", three, 3, &quoted), SETTINGS_ERR_LENGTH);
    char four[4];
    EXPECT_EQ(settings_get_buf_terminated("U", four, 4, &quoted), SETTINGS_OK);
    EXPECT_STREQ(four, "x\xc3\xa9");
}

TEST_F(Settings, LongValueIntoGrowableSink) {
    std::string value(300, 'v');
    write("K = \"" + value + "\"\n");
    struct grown {
        static void grow(settings_sink_t *k, size_t needed) {
            // An empty sink has capacity 0, which doubling would never raise, so growth starts at
            // 32. If 301 bytes were asked for at once, it would go 64, 128, 256, 512.
            size_t cap = k->cap ? k->cap : 32;
            while (cap < needed) {
                cap *= 2;
            }
            k->buf = (char *)realloc(k->buf, cap);
            k->cap = cap;
        }
    };
    settings_sink_t sink = {nullptr, 0, 0, grown::grow, nullptr};
    bool quoted = false;
    EXPECT_EQ(settings_get_sink("K", &sink, &quoted), SETTINGS_OK);
    // Built from len, so the check does not depend on a terminator in the sink.
    EXPECT_EQ(std::string(sink.buf, sink.len), value);
    free(sink.buf);
}

TEST_F(Settings, DiagnosticsForMalformedValuesOnly) {
    // HEAP is quoted and so is no integer, ESC names the value just past the last Unicode code
    // point, 0x10FFFF, and FONT's 128 characters need 129 bytes with the terminator.
    write("HEAP = \"8192\"\nFONT = \"" + std::string(128, 'f') + "\"\nESC = \"\\U00110000\"\n");
    struct {
        const char *key;
        const char *text;
    } cases[] = {
        {"HEAP", "An error occurred while retrieving 'HEAP':\r\nInvalid format\n"},
        {"ESC", "An error occurred while retrieving 'ESC':\r\nInvalid unicode escape\n"},
        {"MISSING", ""},
    };
    for (auto &c : cases) {
        int32_t v = 8192;
        testing::internal::CaptureStdout();
        settings_get_int(c.key, &v);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
        EXPECT_EQ(v, 8192);
    }
    char font[128];
    testing::internal::CaptureStdout();
    EXPECT_EQ(settings_get_str("FONT", font, sizeof(font)), SETTINGS_ERR_LENGTH);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "An error occurred while retrieving 'FONT':\r\nInternal error\n");
}

// Both lookups use the same path and key, so a value cached by the first would show up as a stale
// 1 in the second.
TEST_F(Settings, EditSeenByNextLookup) {
    write("K = 1\n");
    int32_t v = 0;
    settings_get_int("K", &v);
    EXPECT_EQ(v, 1);
    write("K = 2\n");
    settings_get_int("K", &v);
    EXPECT_EQ(v, 2);
}

} // namespace
