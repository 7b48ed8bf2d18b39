// Runs the built quorle-encode, alone and with quorle, and checks its exit
// status, its standard error line, its standard output and its files together.
// (What it shares with the other programs, usage and the errors of opening
// and writing files, is in ProgramsTest.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/TempDir.h"

using namespace quorle::detail;

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

const std::string USAGE = "usage: quorle-encode [options] <file in> <file out> | -c <file in>\n";

ProgramRun encoder(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUORLE_ENCODE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// The four report lines; time and rate vary from run to run.
void expectStatistics(const std::string& report, int64_t in, int64_t out) {
    const std::string pattern = std::to_string(in) + " characters input\\.\n" +
                                std::to_string(out) +
                                " characters output\\.\n[0-9.e+-]+ seconds\\.\n(\\?|[0-9.e+]+) "
                                "characters per second\\.\n";
    EXPECT_TRUE(std::regex_match(report, std::regex(pattern))) << report;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Bytes someText() {
    const std::string line = "wind from the west, sea calm, lamp lit at dusk.\n";
    Bytes text;
    for (int i = 0; i < 300; ++i) {
        text.insert(text.end(), line.begin(), line.end());
        text.push_back(static_cast<uint8_t>('a' + i % 26));
    }
    return text;
}

std::string sourcePath(const std::string& name) {
    return std::string(QUORLE_SOURCE_DIR) + "/" + name;
}

// `text` in single quotes, for a shell script.
const std::string ENCODE = quoted(QUORLE_ENCODE_BINARY);

// Big enough that its coded file passes the 4 KiB a `ulimit -f 8` allows.
Bytes bigText() {
    Bytes big;
    for (int i = 0; i < 40; ++i) {
        const Bytes text = someText();
        big.insert(big.end(), text.begin(), text.end());
    }
    return big;
}

std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t permissionsOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Signals whose default action ends the process, sent from outside.
const std::vector<int> ENDING_SIGNALS{SIGHUP,  SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1,
                                      SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU,
                                      SIGPROF, SIGPOLL, SIGVTALRM, SIGPWR,  SIGRTMIN};

// The encoder on `args`, started with nothing on its standard streams and
// with the default action for the signals a test sends it.
pid_t startEncoder(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUORLE_ENCODE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) {
        pointers.push_back(arg.data());
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : ENDING_SIGNALS) {
        sigaddset(&signals, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    if (posix_spawn(&pid, pointers[0], &actions, &attributes, pointers.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

// Waits until the bytes written into the pipe `fd` have all been read.
bool drained(int fd) {
    for (int tries = 0; tries < 60000; ++tries) {
        int unread = 0;
        if (::ioctl(fd, FIONREAD, &unread) != 0 || unread == 0) {
            return true;
        }
        ::usleep(1000);
    }
    return false;
}

}  // namespace

TEST(EncodeCommandLine, RoundTripThroughBothPrograms) {
    Bytes oddLength = someText();
    oddLength.push_back('!');
    for (const auto& [options, input] :
         {std::pair{std::vector<std::string>{}, someText()}, {{"--wide"}, oddLength}}) {
        TempDir dir;
        std::vector<std::string> args = options;
        args.push_back(dir.write("in", input));
        args.push_back(dir.path("coded"));
        const ProgramRun run = encoder(args);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.err, "");
        const auto codedSize = static_cast<int64_t>(readFileBytes(dir.path("coded")).size());
        expectStatistics(run.out, static_cast<int64_t>(input.size()), codedSize);

        const ProgramRun decode = runProgram({QUORLE_BINARY, dir.path("coded"), dir.path("out")});
        EXPECT_EQ(decode.exitStatus, 0);
        EXPECT_EQ(readFileBytes(dir.path("out")), input);
    }
}

TEST(EncodeCommandLine, EmptyInputGivesAnEmptyCodedFile) {
    TempDir dir;
    const ProgramRun run = encoder({dir.write("empty", {}), dir.path("coded")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    expectStatistics(run.out, 0, 0);
    EXPECT_TRUE(exists(dir.path("coded")));
    EXPECT_EQ(readFileBytes(dir.path("coded")), Bytes{});
}

TEST(EncodeCommandLine, PipedInputIsCodedLikeTheFile) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    ASSERT_EQ(encoder({input, dir.path("from-file")}).exitStatus, 0);
    const ProgramRun run = runShell("cat '" + input + "' | '" + QUORLE_ENCODE_BINARY +
                                    "' /dev/stdin '" + dir.path("from-pipe") + "'");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    expectStatistics(run.out, static_cast<int64_t>(someText().size()),
                     static_cast<int64_t>(readFileBytes(dir.path("from-file")).size()));
    EXPECT_EQ(readFileBytes(dir.path("from-pipe")), readFileBytes(dir.path("from-file")));
}

TEST(EncodeCommandLine, ShippedSampleIsWhatTheEncoderMakes) {
    TempDir dir;
    const ProgramRun run = encoder({sourcePath("samples/sample.txt"), dir.path("coded")});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(readFileBytes(dir.path("coded")), readFileBytes(sourcePath("samples/sample.coded")));
}

TEST(EncodeCommandLine, PathsAfterTheEndOfOptionsMayStartWithADash) {
    TempDir dir;
    dir.write("-in", someText());
    const ProgramRun run =
        runShell("cd '" + dir.path("") + "' && '" + QUORLE_ENCODE_BINARY + "' -- -in -coded");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(readFileBytes(dir.path("-coded")).empty());
}

TEST(EncodeCommandLine, HelpAndVersion) {
    const ProgramRun version = encoder({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(
        std::regex_match(version.out, std::regex("quorle-encode [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.out;

    const ProgramRun help = encoder({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.substr(0, USAGE.size()), USAGE);
}

TEST(EncodeCommandLine, RefusesToWriteToATerminalUnlessForced) {
    TempDir dir;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string terminal = ::ptsname(master);
    const std::string input = dir.write("in", someText());
    const ProgramRun run = encoder({input, terminal});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error : refusing to write coded data to the terminal '" + terminal + "'.\n");
    // Standard output on a terminal, the same.
    const ProgramRun toStandardOutput =
        runShell("exec " + ENCODE + " -c " + quoted(input) + " >" + quoted(terminal));
    EXPECT_EQ(toStandardOutput.exitStatus, 1);
    EXPECT_EQ(toStandardOutput.err, "error : refusing to write coded data to the terminal '-'.\n");
    // Unless forced: a few bytes, which the terminal holds unread.
    const std::string small = dir.write("small", {'a', 'b', 'b'});
    ASSERT_EQ(encoder({small, dir.path("coded")}).exitStatus, 0);
    const auto codedSize = static_cast<int64_t>(readFileBytes(dir.path("coded")).size());
    const ProgramRun forced = encoder({"-f", small, terminal});
    EXPECT_EQ(forced.exitStatus, 0);
    EXPECT_EQ(forced.err, "");
    expectStatistics(forced.out, 3, codedSize);
    const ProgramRun forcedToStandardOutput =
        runShell("exec " + ENCODE + " -fc " + quoted(small) + " >" + quoted(terminal));
    ::close(master);
    EXPECT_EQ(forcedToStandardOutput.exitStatus, 0);
    expectStatistics(forcedToStandardOutput.err, 3, codedSize);
}

TEST(EncodeCommandLine, PipedInputWithNowhereToCopyIt) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    const ProgramRun run =
        runShell("cat '" + input + "' | TMPDIR='" + dir.path("missing") + "' '" +
                 QUORLE_ENCODE_BINARY + "' /dev/stdin '" + dir.path("coded") + "'");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error : unable to keep a temporary copy of input '/dev/stdin': No such file or "
              "directory.\n");
    EXPECT_FALSE(exists(dir.path("coded")));
}

// A file size limit makes the writes fail part way (the encoder ignores
// SIGXFSZ, so the write fails with EFBIG). Whatever each output path named
// before the run, it names the same bytes after it; no file is created or
// removed.
TEST(EncodeCommandLine, FailedRunLeavesTheOutputAsItWas) {
    TempDir dir;
    const Bytes old = {'o', 'l', 'd'};
    const std::string input = dir.write("in", bigText());
    dir.write("file", old);
    dir.write("target", old);
    std::filesystem::create_symlink("target", dir.path("link"));
    dir.write("hard", old);
    std::filesystem::create_hard_link(dir.path("hard"), dir.path("other"));
    const std::set<std::string> names = namesIn(dir.path(""));

    for (const char* output : {"new", "file", "link", "hard"}) {
        const ProgramRun run = runShell("ulimit -f 8; exec " + ENCODE + " " + quoted(input) + " " +
                                        quoted(dir.path(output)));
        EXPECT_EQ(run.exitStatus, 1) << output;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "error : unable to write output file '" + dir.path(output) +
                               "': File too large.\n");
    }
    EXPECT_EQ(namesIn(dir.path("")), names);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link")));
    for (const char* name : {"file", "target", "hard", "other"}) {
        EXPECT_EQ(readFileBytes(dir.path(name)), old) << name;
    }
}

// The coded file takes the place of the file the output path names: a
// symbolic link keeps pointing where it did, another hard link keeps the old
// bytes, and the permissions are those of the file replaced, or of a plain
// create.
TEST(EncodeCommandLine, ReplacesTheFileTheOutputNames) {
    TempDir dir;
    const Bytes old = {'o', 'l', 'd'};
    const std::string input = dir.write("in", someText());
    ASSERT_EQ(encoder({input, dir.path("expected")}).exitStatus, 0);
    const Bytes expected = readFileBytes(dir.path("expected"));
    std::filesystem::create_directory(dir.path("sub"));
    dir.write("sub/target", old);
    std::filesystem::create_symlink("sub/target", dir.path("link"));
    dir.write("hard", old);
    ::chmod(dir.path("hard").c_str(), 0600);
    std::filesystem::create_hard_link(dir.path("hard"), dir.path("other"));

    const ProgramRun run =
        runShell("umask 022; for out in link hard new; do " + ENCODE + " " + quoted(input) + " " +
                 quoted(dir.path("")) + "$out >/dev/null || exit; done");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path("link")));
    EXPECT_EQ(readFileBytes(dir.path("sub/target")), expected);
    EXPECT_EQ(readFileBytes(dir.path("hard")), expected);
    EXPECT_EQ(permissionsOf(dir.path("hard")), 0600U);
    EXPECT_EQ(readFileBytes(dir.path("other")), old);
    EXPECT_EQ(readFileBytes(dir.path("new")), expected);
    EXPECT_EQ(permissionsOf(dir.path("new")), 0644U);
    EXPECT_EQ(namesIn(dir.path("")),
              (std::set<std::string>{"in", "expected", "sub", "link", "hard", "other", "new"}));
    EXPECT_EQ(namesIn(dir.path("sub")), std::set<std::string>{"target"});
}

// Stopped by a signal while it waits for more of a piped input, the encoder
// leaves the output as it was and no temporary file, and the signal shows in
// its exit status: any signal whose default action ends the process, but
// those of a fault of the program itself.
TEST(EncodeCommandLine, SignalLeavesTheOutputAsItWas) {
    const Bytes old = {'o', 'l', 'd'};
    const rlimit noCore{0, 0};  // QUIT, ABRT and XCPU would dump core
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    for (const int signal : ENDING_SIGNALS) {
        TempDir dir;
        const std::string fifo = dir.path("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const std::string output = dir.write("coded", old);
        // Open for reading too, this end never blocks and never lets the
        // encoder see the end of its input.
        const int feed = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(feed, 0);
        ASSERT_EQ(::write(feed, "abc", 3), 3);
        const pid_t pid = startEncoder({fifo, output});
        ASSERT_GT(pid, 0);
        // The output is opened before the input is read.
        EXPECT_TRUE(drained(feed));
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(feed);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "signal " << signal << ", status " << status;
        EXPECT_EQ(readFileBytes(output), old);
        EXPECT_EQ(namesIn(dir.path("")), (std::set<std::string>{"coded", "fifo"}));
    }
}

// The copy of a piped input fails within its first block under a file size
// limit; the encoder stops reading there, so the command feeding the pipe is
// stopped by the closed pipe long before its 64 MiB are through.
TEST(EncodeCommandLine, PipedInputStopsAtAFailedCopy) {
    TempDir dir;
    const ProgramRun run = runShell("{ head -c 67108864 /dev/zero 2>/dev/null; echo $? >" +
                                    quoted(dir.path("feed-status")) + "; } | (ulimit -f 8; exec " +
                                    ENCODE + " /dev/stdin " + quoted(dir.path("coded")) + ")");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error : unable to keep a temporary copy of input '/dev/stdin': File too large.\n");
    const Bytes feedStatus = readFileBytes(dir.path("feed-status"));
    EXPECT_NE(std::string(feedStatus.begin(), feedStatus.end()), "0\n");
    EXPECT_FALSE(exists(dir.path("coded")));
}

// With the output on the program's own standard output, through a pipe or
// into a file, the report goes to standard error and the stream holds the
// coded bytes alone.
TEST(EncodeCommandLine, OutputOnStandardOutputTakesNoReport) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    ASSERT_EQ(encoder({input, dir.path("expected")}).exitStatus, 0);
    const Bytes expected = readFileBytes(dir.path("expected"));
    for (const char* redirect : {"| cat >", ">"}) {
        const ProgramRun run = runShell(ENCODE + " " + quoted(input) + " /dev/stdout " + redirect +
                                        " " + quoted(dir.path("captured")));
        EXPECT_EQ(run.exitStatus, 0) << redirect;
        EXPECT_EQ(run.out, "");
        expectStatistics(run.err, static_cast<int64_t>(someText().size()),
                         static_cast<int64_t>(expected.size()));
        EXPECT_EQ(readFileBytes(dir.path("captured")), expected) << redirect;
    }
}

// Standard input open for writing only on a regular file: the file has a size,
// and every read of it fails (EBADF). The error line gives the system's reason.
TEST(EncodeCommandLine, ReadErrorGivesTheSystemsReason) {
    TempDir dir;
    const std::string input = dir.write("in", someText());
    const ProgramRun run =
        runShell("exec " + ENCODE + " - " + quoted(dir.path("coded")) + " 0>>" + quoted(input));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error : unable to read file '-': Bad file descriptor.\n");
    EXPECT_FALSE(exists(dir.path("coded")));
    EXPECT_EQ(readFileBytes(input), someText());
}
