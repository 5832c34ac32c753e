// The run cycle against a scripted interpreter: which file runs, what the console shows between
// runs, when the cycle waits, and how a next-code request lives and dies. Each case boots the
// cycle in a child process whose console is a pair of pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "py/ovhal.h"
#include "supervisor/shared/filesystem.h"
#include "supervisor/shared/reload.h"
#include "supervisor/shared/run_cycle.h"
#include "supervisor/shared/serial.h"
#include "supervisor/shared/vm_hooks.h"

namespace {

// One scripted run of a file: what it prints, what it asks for, how it ends.
struct Step {
    int32_t return_code = 0;
    const char *print = nullptr;
    bool print_previous_traceback = false;
    bool request_next_code = false;
    const char *next_file = "";
    uint8_t next_options = 0;
    bool host_writes = false; // the host saves a file while this run goes on
};

struct Script {
    bool no_drive = false;
    std::string boot_out_path; // where the drive's boot_out.txt lives for this case
    std::set<std::string> files;
    std::map<std::string, std::vector<Step>> runs; // per file, in order; the last one repeats
} script;

std::map<std::string, size_t> run_counts;
bool vm_alive;
bool reload_pending;

} // namespace

// ---- The scripted interpreter -----------------------------------------------------------------

void supervisor_vm_init(uint32_t *, size_t stack_limit, void *pystack, size_t pystack_size, void *heap, size_t heap_size) {
    EXPECT_FALSE(vm_alive);
    EXPECT_GT(stack_limit, 0u);
    EXPECT_NE(pystack, nullptr);
    EXPECT_EQ(pystack_size, 2048u);
    EXPECT_NE(heap, nullptr);
    EXPECT_EQ(heap_size, 8192u);
    vm_alive = true;
}
void supervisor_vm_unmount_heap_mounts(void) {}
void supervisor_vm_deinit(void) {
    vm_alive = false;
}
bool supervisor_vm_ptr_on_heap(const void *) {
    return false;
}
bool supervisor_vm_file_exists(const char *path) {
    return script.files.count(path) != 0;
}
void supervisor_vm_exec_file(const char *path, pyexec_result_t *result) {
    std::vector<Step> &steps = script.runs[path];
    size_t n = run_counts[path]++;
    Step step = steps.empty() ? Step{} : steps[std::min(n, steps.size() - 1)];
    char line[64];
    snprintf(line, sizeof(line), "[run %s #%u]\r\n", path, (unsigned)(n + 1));
    ov_hal_stdout_tx_str(line);
    if (step.print) {
        ov_hal_stdout_tx_str(step.print);
    }
    if (step.print_previous_traceback) {
        const char *tb = supervisor_get_previous_traceback();
        ov_hal_stdout_tx_str(tb ? tb : "(no traceback)");
        ov_hal_stdout_tx_str("\r\n");
    }
    if (step.request_next_code) {
        supervisor_set_next_code(step.next_file, nullptr, step.next_options);
    }
    if (step.host_writes) {
        autoreload_trigger(); // stops the program: its reload exception ends the run
        step.return_code = supervisor_vm_is_interrupted() ? EXEC_RESULT_RELOAD : step.return_code;
    }
    result->return_code = step.return_code;
    result->exception = step.return_code == 1 ? 0x1000 : 0;
    result->exception_line = step.return_code == 1 ? 3 : 0;
    snprintf(result->exception_filename, sizeof(result->exception_filename), "%s", path);
}
int supervisor_vm_friendly_repl(void) {
    // A prompt that leaves at the first key.
    ov_hal_stdout_tx_str("[prompt]\r\n");
    autoreload_trigger(); // a save while the prompt runs changes nothing
    ov_hal_stdin_rx_chr();
    return EXEC_RESULT_EXIT;
}
int supervisor_vm_raw_repl(void) {
    return EXEC_RESULT_EXIT;
}
pyexec_mode_kind_t supervisor_vm_repl_mode(void) {
    return PYEXEC_MODE_FRIENDLY_REPL;
}
void supervisor_vm_readline_init(void) {}
void supervisor_vm_chdir(const char *) {}
int supervisor_vm_interrupt_char(void) {
    return -1;
}
void supervisor_vm_keyboard_interrupt(void) {}
void supervisor_vm_schedule_reload(void) {
    reload_pending = true;
}
bool supervisor_vm_is_interrupted(void) {
    return reload_pending;
}
void supervisor_vm_handle_pending(void) {
    reload_pending = false;
}
bool supervisor_vm_is_reload_exception(uintptr_t) {
    return false;
}
size_t supervisor_vm_format_exception(uintptr_t, char *buf, size_t capacity) {
    static const char text[] = "Traceback: ValueError";
    size_t n = sizeof(text) - 1;
    if (buf) {
        memcpy(buf, text, capacity < n ? capacity : n);
    }
    return n;
}
const char *supervisor_vm_exception_type_name(uintptr_t) {
    return "ValueError";
}
void supervisor_vm_gc_mark(void *) {}

// ---- A drive with only boot_out.txt on it (in a host file) --------------------------------------

static std::string read_file(const std::string &path) {
    std::string data;
    FILE *f = fopen(path.c_str(), "rb");
    if (f) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
            data.append(buf, n);
        }
        fclose(f);
    }
    return data;
}

bool filesystem_init(bool, bool) {
    return !script.no_drive;
}
bool filesystem_present(void) {
    return !script.no_drive;
}
bool filesystem_mounted(void) {
    return !script.no_drive;
}
void filesystem_flush(void) {}
void filesystem_tick(void) {}
void filesystem_background(void) {}
void filesystem_set_internal_writable_by_usb(bool) {}
void filesystem_set_internal_concurrent_write_protection(bool) {}
void filesystem_set_ignore_write_protection_internal(bool) {}
bool filesystem_boot_out_equals(const char *data, size_t length) {
    return read_file(script.boot_out_path) == std::string(data, length);
}
void filesystem_boot_out_write(const char *data, size_t length) {
    FILE *f = fopen(script.boot_out_path.c_str(), "wb");
    if (f) {
        fwrite(data, 1, length, f);
        fclose(f);
    }
    FILE *log = fopen((script.boot_out_path + ".writes").c_str(), "ab");
    if (log) {
        fputs("w", log);
        fclose(log);
    }
}

namespace {

const std::string INVITATION = "Press any key to enter the REPL. Use CTRL-D to reload.\r\n";

// The cycle in a child process; the test talks to its console.
struct Cycle {
    pid_t pid = -1;
    int to_board = -1, from_board = -1;
    std::string output;
    size_t seen = 0;

    explicit Cycle(const Script &s) {
        signal(SIGPIPE, SIG_IGN); // a child that died shows up as a failed expectation
        script = s;
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        pid = fork();
        if (pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            // The child's log (and any sanitizer report) stays on the test's stderr.
            close(in[1]);
            close(out[0]);
            host_console_start(true);
            kelvantir_main();
            _exit(0);
        }
        close(in[0]);
        close(out[1]);
        to_board = in[1];
        from_board = out[0];
    }

    ~Cycle() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(to_board);
        close(from_board);
    }

    // Waits for `text` after what was already consumed; returns what came before it.
    std::string expect(const std::string &text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            size_t at = output.find(text, seen);
            if (at != std::string::npos) {
                std::string before = output.substr(seen, at - seen);
                seen = at + text.size();
                return before;
            }
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "no " << text << " in " << output.substr(seen);
                return "";
            }
            struct pollfd p = {from_board, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[1024];
                ssize_t n = read(from_board, buf, sizeof(buf));
                if (n > 0) {
                    output.append(buf, (size_t)n);
                    strip_titles();
                }
            }
        }
    }

    // The status bar's terminal titles are tested on their own; these tests read around them.
    void strip_titles() {
        for (size_t t = output.find("\033]0;", seen); t != std::string::npos; t = output.find("\033]0;", t)) {
            size_t end = output.find("\033\\", t);
            if (end == std::string::npos) {
                break;
            }
            output.erase(t, end + 2 - t);
        }
    }

    void send(const char *bytes) {
        ASSERT_EQ(write(to_board, bytes, strlen(bytes)), (ssize_t)strlen(bytes));
    }
};

TEST(RunCycle, FileOrderAndTheFirstPass) {
    Script s;
    s.files = {"code.txt", "code.py", "main.py"};
    Cycle c(s);
    std::string first = c.expect(INVITATION);
    EXPECT_NE(first.find("code.txt output:\r\n[run code.txt #1]"), std::string::npos) << first;
    EXPECT_EQ(first.find("code.py"), std::string::npos);
    EXPECT_EQ(first.find("soft reboot"), std::string::npos);
    EXPECT_NE(first.find("\r\nCode done running.\r\n"), std::string::npos);
    c.send("\x04");
    std::string again = c.expect(INVITATION);
    EXPECT_EQ(again.rfind("soft reboot\r\n", 0), 0u) << again;
    EXPECT_NE(again.find("[run code.txt #2]"), std::string::npos);
}

TEST(RunCycle, DoubleExtensionWarnsAfterItsOutput) {
    Script s;
    s.files = {"code.py.txt", "main.txt.py"};
    Cycle c(s);
    std::string first = c.expect(INVITATION);
    size_t run = first.find("code.py.txt output:\r\n[run code.py.txt #1]\r\n");
    size_t warning = first.find("WARNING: Your code filename has two extensions\r\n");
    ASSERT_NE(run, std::string::npos) << first;
    ASSERT_NE(warning, std::string::npos) << first;
    EXPECT_GT(warning, run);
    EXPECT_EQ(first.find("main.txt.py"), std::string::npos);
}

TEST(RunCycle, SysExitGoesStraightToThePrompt) {
    Script s;
    s.files = {"code.py"};
    s.runs["code.py"] = {Step{EXEC_RESULT_EXIT | 0}, Step{}};
    Cycle c(s);
    std::string first = c.expect("[prompt]\r\n");
    EXPECT_EQ(first.find("Press any key"), std::string::npos) << first;
    // Leaving the prompt reloads: the program runs again and this time waits.
    c.send("x");
    std::string after = c.expect(INVITATION);
    EXPECT_EQ(after.rfind("soft reboot\r\n", 0), 0u) << after;
    EXPECT_NE(after.find("[run code.py #2]"), std::string::npos);
}

TEST(RunCycle, ReloadOnSuccessRequestRunsAgainOnceWithoutWaiting) {
    Script s;
    s.files = {"code.py"};
    Step request;
    request.request_next_code = true;
    request.next_options = SUPERVISOR_NEXT_CODE_OPT_RELOAD_ON_SUCCESS;
    s.runs["code.py"] = {request, Step{}};
    Cycle c(s);
    // The run that made the request ends as usual.
    c.expect("[run code.py #1]");
    c.expect(INVITATION);
    c.send("\x04");
    // The next normal end runs the program again at once; then the request is gone.
    std::string next = c.expect(INVITATION);
    EXPECT_NE(next.find("[run code.py #2]"), std::string::npos) << next;
    size_t two = next.find("[run code.py #2]");
    size_t three = next.find("soft reboot\r\n", two);
    EXPECT_NE(three, std::string::npos) << next;
    EXPECT_NE(next.find("[run code.py #3]"), std::string::npos) << next;
    EXPECT_EQ(next.find("Press any key"), std::string::npos);
    EXPECT_EQ(next.find("[run code.py #4]"), std::string::npos);
}

TEST(RunCycle, RequestedFileAndItsDisappearance) {
    Script s;
    s.files = {"code.py", "other.py"};
    Step request;
    request.request_next_code = true;
    request.next_file = "other.py";
    request.next_options = SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS;
    s.runs["code.py"] = {request};
    Cycle c(s);
    c.expect(INVITATION);
    c.send("\x04");
    std::string second = c.expect(INVITATION);
    EXPECT_NE(second.find("other.py output:\r\n[run other.py #1]"), std::string::npos) << second;
    EXPECT_EQ(second.find("[run code.py"), std::string::npos);
    // Sticky on success: it is kept after a normal end.
    c.send("\x04");
    second = c.expect(INVITATION);
    EXPECT_NE(second.find("[run other.py #2]"), std::string::npos) << second;
}

TEST(RunCycle, MissingRequestedFileFallsBackToTheProgram) {
    Script s;
    s.files = {"code.py"};
    Step request;
    request.request_next_code = true;
    request.next_file = "gone.py";
    request.next_options = SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_SUCCESS;
    s.runs["code.py"] = {request, Step{}};
    Cycle c(s);
    c.expect(INVITATION);
    c.send("\x04");
    std::string second = c.expect(INVITATION);
    EXPECT_NE(second.find("gone.py not found.\r\n\033[2K\033[0Gcode.py output:"), std::string::npos) << second;
}

TEST(RunCycle, ErrorKeepsTheTracebackAcrossPromptsUntilACleanRun) {
    Script s;
    s.files = {"code.py"};
    Step fails;
    fails.return_code = 1;
    Step shows;
    shows.print_previous_traceback = true;
    s.runs["code.py"] = {fails, shows, shows};
    Cycle c(s);
    c.expect(INVITATION);
    c.send("x"); // into the prompt and out again: the traceback survives
    c.expect("[prompt]");
    c.send("x");
    std::string second = c.expect(INVITATION);
    EXPECT_NE(second.find("[run code.py #2]\r\nTraceback: ValueError\r\n"), std::string::npos) << second;
    // Run 2 ended cleanly, so run 3 sees nothing stored.
    c.send("\x04");
    std::string third = c.expect(INVITATION);
    EXPECT_NE(third.find("[run code.py #3]\r\n(no traceback)"), std::string::npos) << third;
}

TEST(RunCycle, HostWriteStopsTheProgramAndRestartsItAfterSettling) {
    Script s;
    s.files = {"code.py"};
    Step saves;
    saves.host_writes = true;
    s.runs["code.py"] = {saves, Step{}};
    Cycle c(s);
    auto start = std::chrono::steady_clock::now();
    std::string first = c.expect("\r\nCode stopped by auto-reload. Reloading soon.\r\n");
    EXPECT_NE(first.find("[run code.py #1]"), std::string::npos);
    // No invitation while the reload is pending; the program restarts after the writes settle.
    std::string between = c.expect("soft reboot\r\n");
    EXPECT_EQ(between.find("Press any key"), std::string::npos) << between;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700)) << c.output;
    std::string second = c.expect(INVITATION);
    EXPECT_NE(second.find("[run code.py #2]"), std::string::npos) << second;
    EXPECT_NE(second.find("Code done running."), std::string::npos);
}

TEST(RunCycle, SaveDuringThePromptDoesNotReload) {
    Script s;
    s.files = {"code.py"};
    Cycle c(s);
    c.expect(INVITATION);
    c.send("x");
    c.expect("[prompt]\r\n");
    c.send("x");
    std::string after = c.expect(INVITATION);
    EXPECT_EQ(after.find("auto-reload. Reloading"), std::string::npos) << after;
    EXPECT_NE(after.find("[run code.py #2]"), std::string::npos);
}

TEST(RunCycle, BootOutputIsCappedAndOnlyRewrittenWhenItChanged) {
    char dir[] = "/tmp/kelvantir-boot-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    Script s;
    s.boot_out_path = std::string(dir) + "/boot_out.txt";
    s.files = {"boot.py"};
    Step chatty;
    std::string long_text(600, 'b');
    chatty.print = long_text.c_str();
    s.runs["boot.py"] = {chatty};
    for (int boot = 1; boot <= 2; boot++) {
        Cycle c(s);
        c.expect(INVITATION);
        std::string out = read_file(s.boot_out_path);
        ASSERT_EQ(out.size(), 512u) << boot;
        EXPECT_EQ(out.rfind(std::string(supervisor_version_banner) + "\r\nBoard ID:nxp_frdm_mcxn947\r\nUID:", 0), 0u) << out;
        EXPECT_NE(out.find("boot.py output:\r\n[run boot.py #1]\r\nbbbb"), std::string::npos) << out;
        EXPECT_EQ(out.substr(486), "[truncated due to length]\n");
        // The boot script's output is not on the console: it runs before the console starts.
        EXPECT_EQ(c.output.find("[run boot.py"), std::string::npos);
    }
    // The second boot printed the same: the file was written once.
    EXPECT_EQ(read_file(s.boot_out_path + ".writes"), "w");
    unlink((s.boot_out_path + ".writes").c_str());
    unlink(s.boot_out_path.c_str());
    rmdir(dir);
}

TEST(RunCycle, NoDriveMeansSafeModeAndNothingRuns) {
    Script s;
    s.no_drive = true;
    s.files = {"boot.py", "code.py"};
    Cycle c(s);
    std::string first = c.expect(INVITATION);
    EXPECT_EQ(first.find("[run"), std::string::npos) << first;
    EXPECT_NE(first.find("Auto-reload is off.\r\nRunning in safe mode! Not running saved code.\r\n"), std::string::npos) << first;
    // No "Code done running." either: no program run was attempted.
    EXPECT_EQ(first.find("Code done running."), std::string::npos);
}

TEST(RunCycle, StickyOnReloadSurvivesReloadsButNotAKeyAfterANormalEnd) {
    Script s;
    s.files = {"code.py", "other.py"};
    Step request;
    request.request_next_code = true;
    request.next_file = "other.py";
    request.next_options = SUPERVISOR_NEXT_CODE_OPT_STICKY_ON_RELOAD;
    Step saves;
    saves.host_writes = true;
    s.runs["code.py"] = {request, Step{}};
    s.runs["other.py"] = {saves, Step{}};
    Cycle c(s);
    c.expect(INVITATION);
    c.send("\x04");
    // The requested file runs (made during the ending run), is stopped by a host write, and
    // after settling runs again: the request survived the reload.
    c.expect("[run other.py #1]");
    c.expect("Code stopped by auto-reload.");
    c.expect("[run other.py #2]");
    c.expect(INVITATION);
    // That run ended normally and the wait ended with Ctrl-D: the request is dropped.
    c.send("\x04");
    std::string last = c.expect(INVITATION);
    EXPECT_NE(last.find("[run code.py #2]"), std::string::npos) << last;
}

} // namespace
