#pragma once
// News from worker threads of the components the program hosts (the camera control's
// CommandDone) reaches the user-interface thread through the component layer's "post to my
// thread" hook: here a queued call into the Qt event loop.

namespace ui {

// Installs the hook for the calling thread, which must be the user-interface thread.
void InstallComPoster();

}  // namespace ui
