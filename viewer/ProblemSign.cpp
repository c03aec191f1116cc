/*
 * Turns a damage report into the warning sign's texts: one line for each problem code with a
 * nonzero count, a count phrase that is empty for none, and a details text cut to kSignDetailLines
 * lines with a note for the rest.
 */
#include "ProblemSign.h"

#include <algorithm>

namespace bq {

QStringList ProblemLines(const DamageReport& report) {
  QStringList lines;
  for (std::size_t i = 0; i < kProblemCount; ++i) {
    const auto problem = static_cast<Problem>(i);
    const ProblemRecord& record = report[problem];
    if (record.Count == 0) continue;
    const QString message = QString::fromStdString(ProblemMessage(problem, report));
    // A record whose FirstLine is 0 gets the bare message, without the "Zeile" prefix.
    lines << (record.FirstLine > 0 ? QStringLiteral("Zeile %1: %2").arg(record.FirstLine).arg(message) : message);
  }
  return lines;
}

QString ProblemCountText(qsizetype count) {
  if (count <= 0) return QString();
  if (count == 1) return QStringLiteral("1 Problem");
  return QStringLiteral("%1 Probleme").arg(count);
}

QString SignDetails(const QStringList& lines, qsizetype total) {
  // Example: total 45 with 30 lines given shows those 30, then "… und 15 weitere".
  const qsizetype shown = std::min({lines.size(), total, kSignDetailLines});
  QString details = lines.mid(0, shown).join(QLatin1Char('\n'));
  if (total > shown) details += QStringLiteral("\n… und %1 weitere").arg(total - shown);
  return details;
}

}  // namespace bq
