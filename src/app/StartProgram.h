#pragma once

namespace startup {

// The process entry: refuses a second copy, runs the update reminder, then shows the browser
// pane, which brings up the main window. Called once, on the UI thread.
void StartProgram();

} // namespace startup
