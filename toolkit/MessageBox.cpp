/*
 * Sends error texts to the installed hook if one is set, and otherwise to a modal critical box
 * titled with the application's display name.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace bq::tk {

namespace {
// A function-local static, made on first use.
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
}  // namespace

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

void ShowErrorMessage(QWidget* parent, const QString& text) {
  if (Hook()) {
    Hook()(text);
    return;
  }
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

}  // namespace bq::tk
