#pragma once

#include "THlavniForm.h"

#include <memory>

namespace lerk {

// Shows a window of a menu command modally over the main window, its global instance variable set
// exactly while the window lives, whatever ends the run (a close, a refusal, an exception).
template <typename Window>
void runModalWindow(THlavniForm &main, Window *&instance, std::unique_ptr<Window> window)
{
    instance = window.get();
    struct Reset
    {
        Window *&instance;
        ~Reset() { instance = nullptr; }
    } reset{instance};
    main.runModal(*window);
}

} // namespace lerk
