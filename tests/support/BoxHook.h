// Test helper: a user-interface backend that runs a test's code whenever a message box is shown, then lets the inner backend answer it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/seam/UiBackend.h"

namespace vel::test {

// Wraps a backend (the scripted one, usually) and forwards every call to it.
// When a message box is shown, `onBox` runs first with the box's window (its
// text is the box's caption; the message is in its static control), so that a
// test can change the machine between a box and its answer, for example end
// a host that the box asks the user to close.
class BoxHookBackend : public UiBackend {
public:
    BoxHookBackend(std::unique_ptr<UiBackend> inner, std::function<void(const UiWindow&)> onBox)
        : m_inner(std::move(inner)), m_onBox(std::move(onBox))
    {
    }

    const char* Name() const override { return m_inner->Name(); }
    void Attach(UiHost& host) override
    {
        UiBackend::Attach(host);
        m_inner->Attach(host);
    }
    FontMetrics MeasureFont(const FontSpec& font) override { return m_inner->MeasureFont(font); }
    SIZE TextExtent(const FontSpec& font, const std::string& text) override { return m_inner->TextExtent(font, text); }
    SIZE ScreenSize() override { return m_inner->ScreenSize(); }
    void WindowCreated(const UiWindow& dialog) override { m_inner->WindowCreated(dialog); }
    void WindowShown(const UiWindow& dialog) override
    {
        if (dialog.kind == WindowKind::MsgBox && m_onBox)
            m_onBox(dialog);
        m_inner->WindowShown(dialog);
    }
    void WindowChanged(const UiWindow& window, WindowChange what) override { m_inner->WindowChanged(window, what); }
    void WindowDestroyed(const UiWindow& dialog, INT_PTR result) override { m_inner->WindowDestroyed(dialog, result); }
    void Present(const UiWindow& window, const std::vector<DrawOp>& ops, size_t firstNew) override
    {
        m_inner->Present(window, ops, firstNew);
    }
    void TimerDue(const UiWindow& window, UINT_PTR id, uint64_t at) override { m_inner->TimerDue(window, id, at); }
    uint64_t Clock() override { return m_inner->Clock(); }
    bool Pump(uint64_t until) override { return m_inner->Pump(until); }
    void Wake() override { m_inner->Wake(); }
    void Summary(const std::string& summary) override { m_inner->Summary(summary); }
    int Finish(int exitCode) override { return m_inner->Finish(exitCode); }

private:
    std::unique_ptr<UiBackend> m_inner;
    std::function<void(const UiWindow&)> m_onBox;
};

}  // namespace vel::test
