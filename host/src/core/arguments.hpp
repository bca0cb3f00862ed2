#pragma once
// The program's own start-up arguments.

namespace tarvel::host {

// Overwrites each tarvel:// argument with zero bytes in place. Every local user can read a
// process's arguments (/proc/<pid>/cmdline), and these addresses carry sign-in codes; call it once
// the addresses have been copied.
void hide_deep_links(int argc, char** argv);

}  // namespace tarvel::host
