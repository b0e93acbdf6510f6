// One outstanding Fl::awake at a time, with the work in a queue of our own.
#include "platform/ui/gui/GuiWaker.h"

#include <FL/Fl.H>

void GuiWaker::Init()
{
    static bool done = false;
    if (!done) {
        Fl::lock();  // the first call sets up FLTK's wake mechanism
        done = true;
    }
}

void GuiWaker::Wake()
{
    if (m_pending.exchange(true))
        return;  // a wake is under way; the loop will see the new work when it runs
    if (Fl::awake(OnAwake, this) != 0) {
        m_refused.fetch_add(1);
        m_pending.store(false);
        return;
    }
    m_sent.fetch_add(1);
}

void GuiWaker::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    Wake();
}

void GuiWaker::OnAwake(void* self)
{
    static_cast<GuiWaker*>(self)->m_pending.store(false);
}

size_t GuiWaker::RunPending()
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks)
        task();
    return tasks.size();
}
