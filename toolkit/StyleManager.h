#pragma once
// Named styles that the application carries as style sheets among its Qt resources,
// each at ":/styles/<name>".
#include <QString>

namespace bq::tk {

QString StyleResourcePath(const QString& name);

// Applies the style of that name to the whole application and returns true; without
// such a style returns false and, if asked, first reports "Stil '<name>' nicht gefunden".
bool TrySetStyle(const QString& name, bool showErrorDialog);

}  // namespace bq::tk
