#pragma once
// Collects the messages that would have been message boxes, for the length of a test.
#include <QString>
#include <QStringList>

#include "MessageBox.h"

namespace bq::test {

class CapturedMessages {
 public:
  CapturedMessages() {
    tk::SetMessageHook([this](const QString& text) { texts_ << text; });
  }
  ~CapturedMessages() {
    tk::SetMessageHook([](const QString& text) {
      ADD_FAILURE() << "unexpected message box: " << text.toStdString();
    });
  }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  const QStringList& texts() const { return texts_; }

 private:
  QStringList texts_;
};

}  // namespace bq::test
