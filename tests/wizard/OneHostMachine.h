// A fresh machine with one host product (R15.0, ACAD-1, German) and its core 4 7 0, for the wizard's whole-run tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TempMachine.h"
#include "tools/velmachine/MachineSetup.h"

namespace vel::test {

inline void PrepareOneHostMachine(const TempMachine& machine)
{
    std::filesystem::remove(machine.DriveC());
    bool existed = false;
    std::string error;
    ASSERT_TRUE(velmachine::InitMachine(machine.Root(), existed, error)) << error;
    velmachine::HostSpec host;
    host.release = "R15.0";
    host.id = "ACAD-1";
    host.location = "C:\\ACAD";
    host.product = "AutoCAD 2000";
    host.language = "Deutsch";
    host.current = true;
    ASSERT_TRUE(velmachine::AddHost(host, error)) << error;
    ASSERT_TRUE(velmachine::AddCore({"R15.0", "ACAD-1", "C:\\Velmorix", "4 7 0"}, error)) << error;
}

}  // namespace vel::test
