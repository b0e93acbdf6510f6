// The scripted backend's driver: the answer file from VELMORIX_UI, the transcript from VELMORIX_TRANSCRIPT.
#include "platform/ui/script/ScriptRegistration.h"

#include <cstdlib>

#include "platform/ui/script/ScriptBackend.h"

namespace {

std::unique_ptr<UiBackend> CreateScript(const std::string& answerFile, std::string& error, int& exitCode)
{
    const char* transcript = std::getenv("VELMORIX_TRANSCRIPT");
    return ScriptBackend::Open(answerFile, transcript ? transcript : "", error, exitCode);
}

}  // namespace

const UiDriver kScriptDriver{"script", nullptr, true, &CreateScript};
