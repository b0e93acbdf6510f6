// The one way a user-interface backend ends the process at once, with the program's last words first.
#pragma once

// What the program still does when a backend must end it at once (an unattended run whose
// answers no longer fit, a terminal that hung up): it runs on the calling thread while other
// threads may still run, so it must only release what the host would otherwise keep (files of
// a temporary workspace, say), never wait or show anything. Null removes it.
using UiFatalExitHook = void (*)();
void SetUiFatalExitHook(UiFatalExitHook hook);

// Runs the hook (once, even when two threads get here) and ends the process with `exitCode`
// without running destructors or exit handlers, which other threads may still be using.
[[noreturn]] void UiFatalExit(int exitCode);
