#pragma once
// The damage check's findings as the window's warning sign shows them.
#include <QString>
#include <QStringList>

#include "Damage.h"

namespace bq {

// One German line per problem found, in the order of the check's codes, each with the
// line of the file where it was first found: "Zeile 7: ...".
QStringList ProblemLines(const DamageReport& report);

// The sign's text: "1 Problem", "2 Probleme"; empty for none, which shows no sign.
QString ProblemCountText(qsizetype count);

// The most problem lines the sign's tool tip and accessible description list.
inline constexpr qsizetype kSignDetailLines = 30;

// The sign's details: the first kSignDetailLines of the total problems' lines, then
// "… und N weitere" for the rest. A tool tip of thousands of lines would take seconds to
// lay out at each hover and reach far beyond the screen.
QString SignDetails(const QStringList& lines, qsizetype total);

}  // namespace bq
