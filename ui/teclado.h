// Keyboard habits of the counter windows: the control that holds the focus is plainly framed, a
// date edit takes typed digits right after a click, and the first Down in a list chooses its first
// item.
#pragma once

#include <QColor>

class QAbstractItemView;
class QApplication;
class QWidget;

namespace vantiro::ui {

// The colour of the frame around the focused control: strong on the windows' teal backgrounds
// and on white alike.
inline const QColor kCorDoFoco(255, 140, 0);
// Width in pixels of that frame, drawn just outside the control.
constexpr int kLarguraDoFoco = 2;

// For the whole application (call once after the application object is made; calling it again
// changes nothing):
// - whichever control takes the keyboard focus (lists, check boxes, buttons, edits) gets a frame
//   of kCorDoFoco around it, however the focus came (mouse, Tab, the program), and loses it with
//   the focus;
// - a click into a date or time edit selects the section under the click (day, month, year...),
//   so the digits typed next replace that section instead of being refused at its end.
void usarTeclado(QApplication &app);

// The frame drawn around the focused control, or null while no control has one (for tests).
QWidget *molduraDoFoco();

// In `lista`, a Down (or Up) while no item is chosen chooses the first item that can be chosen,
// instead of the one after the current row (which the list makes current, unchosen, when it takes
// the focus).
void primeiroItemNaSeta(QAbstractItemView *lista);

} // namespace vantiro::ui
