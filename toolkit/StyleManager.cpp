/*
 * Loads a named style sheet from the resources and applies it to the whole application, switching
 * the application to the Fusion style first when that style can be created.
 */
#include "StyleManager.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include "MessageBox.h"

namespace bq::tk {

QString StyleResourcePath(const QString& name) { return QStringLiteral(":/styles/") + name; }

bool TrySetStyle(const QString& name, bool showErrorDialog) {
  QFile sheet(StyleResourcePath(name));
  if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
    if (showErrorDialog) {
      ShowErrorMessage(nullptr, QStringLiteral("Stil '%1' nicht gefunden").arg(name));
    }
    return false;
  }
  // The sheet's bytes are taken as UTF-8.
  const QString text = QString::fromUtf8(sheet.readAll());
  // Style sheets are drawn most faithfully over the Fusion style, whatever the desktop.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
  }
  qApp->setStyleSheet(text);
  return true;
}

}  // namespace bq::tk
