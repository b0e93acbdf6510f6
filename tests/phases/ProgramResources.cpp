// The program's own resources (dialog templates, string table) in force for every test of the phases,
// and the application object that the program's windows ask for their icon.
#include <gtest/gtest.h>

#include "platform/afx/AfxResource.h"
#include "platform/afx/CWinApp.h"
#include "res/SetupResources.h"

CWinApp theApp;

namespace {

class ProgramResources : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize())); }
};

const auto* const g_resources = ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace
