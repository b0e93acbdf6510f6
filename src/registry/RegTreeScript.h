// The registry key phase: creates the keys that "RegTree.scr" lists.
#pragma once

// Reads the registry tree script at `scriptPath` (a workspace path, text
// mode, lines of at most 511 characters): every line that is not empty and
// not a ";" comment is a flag character and a full registry path, in which
// "$(DEST)", "$(DEST_REG)", "$(ACAD_REG)" and "$(TIME)" are expanded. Each
// key is created with its missing parents; flag "0" records it in the
// uninstall script (code 7). Returns 0 when every line was processed, -1
// after a failure that has been shown (the installation error box when the
// script cannot be read, string 26 when a key cannot be created; the lines
// after it are not processed). Runs on the user-interface thread.
int RunRegTreeScript(const char* scriptPath);
