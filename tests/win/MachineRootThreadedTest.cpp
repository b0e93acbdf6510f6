// The machine root read by one thread while another replaces it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/win/Machine.h"

// Guards MachineRoot: it handed out a reference to the root that its mutex
// guards, so a reader copied the string while another thread replaced it (a
// data race, seen by the thread sanitizer). It gives a copy.
TEST(MachineRootThreaded, ReadWhileAnotherThreadReplacesIt)
{
    const std::string previous = win::MachineRoot();
    std::atomic<bool> stop{false};
    std::thread setter([&] {
        for (int i = 0; i < 2000; ++i)
            win::SetMachineRoot(i % 2 ? "/tmp/velmorix-root-a-long-enough-name" : "/tmp/velmorix-root-b");
        stop = true;
    });
    size_t seen = 0;
    while (!stop.load()) {
        const std::string root = win::MachineRoot();
        EXPECT_TRUE(root == "/tmp/velmorix-root-a-long-enough-name" || root == "/tmp/velmorix-root-b" ||
                    root == previous)
            << root;
        seen += root.size();
    }
    setter.join();
    win::SetMachineRoot(previous);
    EXPECT_GT(seen + 1, 0u);
}
