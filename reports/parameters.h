// Filling a report's parameters before it prints: values given by the caller (a print routine, the
// parameter dialog, the command line), else the defaults the layout declares. No widgets.
#pragma once

#include "reports/layout.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace vantiro::reports {

// The value a parameter takes when nobody gives one: its declared default; a date without one
// defaults to today. nullopt: the parameter has no default.
std::optional<QVariant> defaultParameterValue(const Parameter &parameter);

// Sets every declared parameter of `report`: from `given` when it names it (regardless of letter
// case; values are converted to the declared kind), else from its default. Throws ReportError,
// naming the layout and the parameter, for the first parameter that has neither, for a given name
// the layout does not declare and for a value of the wrong kind.
void fillParameters(Report &report, const QMap<QString, QVariant> &given);

// The declared parameters that `given` does not name, in the layout's order.
std::vector<Parameter> parametersNotGiven(const Report &report, const QStringList &given);

} // namespace vantiro::reports
