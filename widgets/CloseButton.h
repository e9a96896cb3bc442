#pragma once

class QPushButton;
class QWidget;

namespace lerk {

// The button "&Zavřít" (hint "Zavřít formulář") that every window closes with; it is no automatic default,
// so that Enter stays with the field being typed in. The window connects it and sets its focus policy.
QPushButton *makeCloseButton(QWidget *parent, const char *name = "BitBtn1");

} // namespace lerk
