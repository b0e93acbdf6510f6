// The program's own resources (dialog templates, string table, bitmaps) in force for every test of a binary that links this.
#include <gtest/gtest.h>

#include "platform/afx/AfxResource.h"
#include "res/SetupResources.h"

namespace {

class ProgramResources : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(AfxSetProgramResources(VelSetupResData(), VelSetupResSize())); }
};

const auto* const g_resources = ::testing::AddGlobalTestEnvironment(new ProgramResources);

}  // namespace
