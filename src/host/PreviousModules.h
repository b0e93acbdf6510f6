// Earlier installations of the module and of the modules it replaces: asked about, removed with their own uninstallers.
#pragma once

// Looks at ModuleRegPath, then at each of ReplacedModuleRegPaths: where a
// "version" value is found, asks message 4 whether to replace that module and
// runs its registered "uninstall" command with " /a" appended, waiting for it;
// an even exit code is success, an odd one or a failed start asks message 11.
// 0 to go on; -35 when the user declined (message 6 shown).
[[nodiscard]] int RemovePreviousModules();
// Writes ModuleVersion as "version" under ModuleRegPath and records it in the
// uninstall script. 0; -1 after the installation error box when the value
// cannot be written or recorded.
[[nodiscard]] int WriteModuleVersion();
