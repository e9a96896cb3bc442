#pragma once

#include "EngineError.h"
#include "Ui.h"

#include <QString>
#include <exception>
#include <type_traits>

namespace lerk {

// Runs one step a person started in a window: an error is shown to the person and the step counts as
// not done (a default value: false for a step that reports success), so that nothing leaves a slot.
template <typename F> auto showingErrors(Ui &ui, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const EngineError &e) {
        if (!e.isSilent())
            ui.error(e.message());
    } catch (const std::exception &e) {
        ui.error(QString::fromLocal8Bit(e.what()));
    }
    if constexpr (!std::is_void_v<decltype(f())>)
        return {};
}

} // namespace lerk
