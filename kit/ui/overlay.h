#pragma once

// The window's overlays above the page: snack bars below dialogs, dialogs in
// the order they opened. Used by the snack bar host and the dialog layers.

class QWidget;

namespace kit::ui::overlay {

enum class Level { SnackBar = 1, Dialog = 2 };

// Makes `overlay` a child of `window` on the given level and restacks every
// overlay of the window. Each overlay keeps its own geometry.
void attach(QWidget* window, QWidget* overlay, Level level);

// Raises the window's overlays in their order.
void restack(QWidget* window);

}  // namespace kit::ui::overlay
