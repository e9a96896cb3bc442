#pragma once

namespace lerk {

// The state of the lock keys for the status bar. Qt tells no lock state, so it is asked of the X server
// when the program runs on X11 (and was built with Xlib); elsewhere (Wayland, the offscreen platform of
// the tests) the state is unknown and the panels show their texts greyed.
struct LockKeys
{
    bool known = false;
    bool num = false;
    bool caps = false;
    bool scroll = false;

    static LockKeys read();
};

} // namespace lerk
