// A program for the process tests: records how it was started and ends as its command line asks.
//
// It appends to the host file named by VEL_CHILD_LOG (when set) one line each:
// "cmdline:" and its GetCommandLine, "machine:" and its machine root, "cwd:"
// and its current Windows directory, "arg:" and each argument. Tokens of its
// command line: "exit=N" ends with exit code N (the last one counts),
// "signal=N" raises signal N, "sleep=MS" waits first. Tests of other areas
// use it as a stand-in uninstaller that ends with a chosen code.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/Machine.h"
#include "platform/win/WinFile.h"
#include "platform/win/WinProcess.h"

int main(int argc, char** argv)
{
    win::SetCommandLineFromArgs(argc, argv);
    const std::string line = GetCommandLine();
    if (const char* log = std::getenv("VEL_CHILD_LOG")) {
        FILE* out = std::fopen(log, "a");
        if (out == nullptr) {
            return 120;
        }
        char cwd[MAX_PATH + 1] = {};
        GetCurrentDirectory(sizeof cwd, cwd);
        std::fprintf(out, "cmdline:%s\nmachine:%s\ncwd:%s\n", line.c_str(), win::MachineRoot().c_str(), cwd);
        for (int i = 1; i < argc; ++i) {
            std::fprintf(out, "arg:%s\n", argv[i]);
        }
        if (std::fclose(out) != 0) {
            return 121;
        }
    }
    int code = 0;
    int signal = 0;
    int sleepMs = 0;
    for (const std::string& word : win::SplitCommandLine(line)) {
        if (word.rfind("exit=", 0) == 0) {
            code = std::atoi(word.c_str() + 5);
        } else if (word.rfind("signal=", 0) == 0) {
            signal = std::atoi(word.c_str() + 7);
        } else if (word.rfind("sleep=", 0) == 0) {
            sleepMs = std::atoi(word.c_str() + 6);
        }
    }
    if (sleepMs > 0) {
        usleep(static_cast<useconds_t>(sleepMs) * 1000);
    }
    if (signal != 0) {
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
    return code;
}
