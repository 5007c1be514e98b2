// Grids whose values are never cut short: each column at least as wide as its widest value and its
// title (never narrower than the width the window gave it), and the whole value of any cell as its
// tooltip.
#pragma once

class QTableView;

namespace vantiro::ui {

// Widens the visible columns of `grade` that are narrower than their contents or their title.
void ajustarColunas(QTableView *grade);

// Keeps `grade` that way: its columns follow the model (reset, rows added, values changed), and a
// cell shows its whole text as a tooltip. Call after the model is set.
void acompanharColunas(QTableView *grade);

} // namespace vantiro::ui
