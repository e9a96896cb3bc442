#pragma once

class QComboBox;

namespace lerk {

// How many rows a drop-down list shows: the rows asked for, fewer when the list has fewer.
namespace DropDownRows {

// For a combo box that cannot be typed into: the program's style opens its list as tall as all its
// items (up to the whole screen) and ignores the rows asked for; this makes it keep them.
void limit(QComboBox &combo, int rows);

// Call right after the list has opened: resizes it so that its view shows exactly the rows asked for
// (fewer when there are fewer items), keeping it on the screen beside the combo box. Needed where the
// combo box cannot measure its own list (a view that hides the combo box's own column).
void fitOpenList(QComboBox &combo, int rows);

} // namespace DropDownRows

} // namespace lerk
