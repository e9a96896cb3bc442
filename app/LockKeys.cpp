/*
 * Reads the Num, Caps and Scroll Lock indicators from the X server through XKB, when built with it
 * and running under X11. Otherwise, or without a display, it returns the defaults with known
 * false.
 */
#include "LockKeys.h"

#include <QGuiApplication>

#ifdef LERK_HAVE_XKB
#include <X11/XKBlib.h>
#endif

namespace lerk {

LockKeys LockKeys::read()
{
    LockKeys keys;
#ifdef LERK_HAVE_XKB
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return keys;
    auto indicator = [display](const char *name) {
        Bool on = 0;
        // An indicator name the server does not know yet counts as off.
        const Atom atom = XInternAtom(display, name, True);
        if (atom == 0 || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
            return false;
        return on != 0;
    };
    keys.known = true;
    keys.num = indicator("Num Lock");
    keys.caps = indicator("Caps Lock");
    keys.scroll = indicator("Scroll Lock");
#endif
    return keys;
}

} // namespace lerk
