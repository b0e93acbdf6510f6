// The installation driver: the sequence of wizard pages, checks and phases of one installation.
#pragma once

// Runs the whole installation inside the main window's run step; the result is not looked at there.
int RunInstallation();
