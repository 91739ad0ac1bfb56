// The foreground program as a process: start-up lines, signals, exit codes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/loopback.h"
#include "support/program_copy.h"

using testing_support::ChildProcess;

namespace {

class ConsoleProcessTest : public testing_support::ProgramCopyTest {
  protected:
    std::unique_ptr<ChildProcess> startConsole() {
        auto process = std::make_unique<ChildProcess>(program, std::vector<std::string>{"-console"},
                                                      copy.environment());
        EXPECT_TRUE(process->waitForOutput("Web service hosted at", 10000)) << process->output();
        return process;
    }
};

TEST_F(ConsoleProcessTest, InterruptPrintsCaughtSignalThenByeAndExitsZero) {
    std::unique_ptr<ChildProcess> process = startConsole();
    process->signal(SIGINT);
    EXPECT_EQ(0, process->wait(5000));
    const std::string output = process->output();
    const std::size_t caught = output.find("Caught signal 2\n");
    ASSERT_NE(std::string::npos, caught) << output;
    EXPECT_NE(std::string::npos, output.find("Bye!\n", caught)) << output;
}

TEST_F(ConsoleProcessTest, TerminationSignalStopsTheSameWay) {
    std::unique_ptr<ChildProcess> process = startConsole();
    process->signal(SIGTERM);
    EXPECT_EQ(0, process->wait(5000));
    EXPECT_NE(std::string::npos, process->output().find("Caught signal 15\nBye!\n"));
}

TEST_F(ConsoleProcessTest, StartupLinesNameCommandAndDirectories) {
    std::unique_ptr<ChildProcess> process = startConsole();
    process->signal(SIGINT);
    process->wait(5000);
    const std::string output = process->output();
    EXPECT_EQ(0u, output.find("Command: " + program + "\nWorking directory: ")) << output;
    EXPECT_NE(std::string::npos,
              output.find("Working directory changed to: " + copy.folder().path().string() + "\n"));
    EXPECT_NE(std::string::npos,
              output.find("Web service hosted at http://127.0.0.1:" + std::to_string(base) + "\n"));
    // The data folder the environment names, not the machine's, got the default file.
    EXPECT_TRUE(std::filesystem::exists(copy.dataDirectory() / "DeviceConfig.xml"));
}

TEST_F(ConsoleProcessTest, EveryPortBusyExitsOne) {
    const auto busy = testing_support::occupyPorts(base, 10);
    ASSERT_FALSE(busy.empty());
    ChildProcess process(program, {"-console"}, copy.environment());
    EXPECT_EQ(1, process.wait(10000));
    EXPECT_NE(std::string::npos,
              process.output().find("Server starting failed on ports " + std::to_string(base) +
                                    "-" + std::to_string(base + 9) + "\n"));
}

// From the first connection the engine accepts to the last, no request can
// reach the program's folder: not while the handler is being registered at
// start, not by a method without an operation.
TEST_F(ConsoleProcessTest, NoFileOfTheProgramFolderIsEverServed) {
    copy.folder().write("ssl_localhost.pem", "-----BEGIN PRIVATE KEY-----\nsecret\n");
    const char* const requests[] = {
        "GET /config.ini HTTP/1.1\r\n\r\n", "GET /ssl_localhost.pem HTTP/1.1\r\n\r\n",
        "PROPFIND / HTTP/1.1\r\nDepth: 1\r\n\r\n", "GET / HTTP/1.1\r\n\r\n"};
    std::atomic<bool> starting{true};
    std::atomic<int> answers{0};
    std::string leaked;
    std::thread client([&] {
        for (int i = 0; starting.load() && i < 200000; ++i) {
            const std::string answer = testing_support::exchange(base, requests[i % 4], 2000);
            answers += answer.empty() ? 0 : 1;
            if (answer.find("SERVER_PORT_START") != std::string::npos ||
                answer.find("PRIVATE KEY") != std::string::npos ||
                answer.find("config.ini") != std::string::npos) {
                leaked = answer;
            }
        }
    });
    for (int start = 0; start < 20 && leaked.empty(); ++start) {
        std::unique_ptr<ChildProcess> process = startConsole();
        process->signal(SIGINT);
        process->wait(5000);
    }
    starting = false;
    client.join();
    EXPECT_EQ("", leaked);
    EXPECT_GT(answers.load(), 0);  // the client did reach the program
    EXPECT_EQ("-----BEGIN PRIVATE KEY-----\nsecret\n", copy.folder().read("ssl_localhost.pem"));
}

}  // namespace

// Run as nobody: a check that let it through meets "denied", not the machine's units.
TEST_F(ConsoleProcessTest, InstallFromAFolderOthersMayWriteIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to nobody";
    std::filesystem::permissions(copy.folder().path(), std::filesystem::perms::all);
    ChildProcess install(
        "/usr/bin/setpriv",
        {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program, "-install", "0"},
        copy.environment());
    ASSERT_EQ(1, install.wait(20000)) << install.output();
    EXPECT_NE(std::string::npos,
              install.output().find("Program folder others can change: " +
                                    copy.folder().path().string() + " may be changed"))
        << install.output();
    EXPECT_EQ(std::string::npos, install.output().find("denied")) << install.output();
}
