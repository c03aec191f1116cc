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

}  // namespace bq
