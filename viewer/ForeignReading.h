#pragma once
// The reading of foreign pictures on a thread of its own: a large text or a long guess
// never stops the window answering. One reading at a time; while it runs, the reading
// (its ForeignView, text and reader) belongs to the thread, and the window shows what it
// copied from the reading before.
#include <QByteArray>
#include <QObject>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ForeignView.h"

namespace bq {

class ForeignReading : public QObject {
  Q_OBJECT

 public:
  // What to read: a file (foreign or not), or the picture of the last file with other options.
  enum class Kind { Load, Decode };

  explicit ForeignReading(QObject* parent = nullptr) : QObject(parent) {}
  // Waits for a reading still running: it touches nothing but its own view.
  ~ForeignReading() override;

  // Starts a reading; only while none runs.
  void Start(Kind kind, const QByteArray& path, const foreign::ReadOptions& options);
  // True from Start until Finish.
  bool Running() const { return running_; }
  // True once the running reading has finished its work (Finish then returns at once).
  bool Done();
  // Waits at most that many milliseconds for the running reading; true when it is done.
  bool WaitFor(int milliseconds);
  // Ends a reading that is done and gives the view back: true when the file was foreign
  // (a new decoding of the last file always is).
  bool Finish();
  // The reading's view, between readings only.
  ForeignView& View() { return view_; }

 signals:
  // The running reading is done; delivered in the window's thread.
  void Finished();

 private:
  void Run(Kind kind, const std::string& path, const foreign::ReadOptions& options);

  ForeignView view_;
  std::thread thread_;
  bool running_ = false;  // the window's thread only
  bool foreign_ = false;  // written by the thread before done_, read after
  std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;  // guarded by mutex_
};

}  // namespace bq
