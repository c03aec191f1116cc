#pragma once
// Error messages shown to the user. A program shows them as modal message boxes; a
// test installs a hook that takes the text instead, so no dialog ever blocks it.
#include <QString>
#include <functional>

class QWidget;

namespace bq::tk {

using MessageHook = std::function<void(const QString& text)>;

// Routes every following message to hook; an empty hook restores the message box.
void SetMessageHook(MessageHook hook);

void ShowErrorMessage(QWidget* parent, const QString& text);

}  // namespace bq::tk
