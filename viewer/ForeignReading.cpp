/*
 * Runs one Load or Decode of the ForeignView on a worker thread and reports the end in three ways:
 * done_ under mutex_ for polling, the condition variable for WaitFor, and a queued Finished
 * signal. The calls go in this order: Start, then Done, WaitFor or Finished, then Finish, which
 * joins the thread and clears running_.
 */
#include "ForeignReading.h"

#include <chrono>

namespace bq {

ForeignReading::~ForeignReading() {
  if (thread_.joinable()) thread_.join();
}

void ForeignReading::Start(Kind kind, const QByteArray& path, const foreign::ReadOptions& options) {
  if (running_) return;
  // A thread that has ended but was never joined by Finish is joined here, since assigning over a
  // joinable std::thread terminates the program.
  if (thread_.joinable()) thread_.join();
  {
    const std::lock_guard lock(mutex_);
    done_ = false;
  }
  running_ = true;
  // The path is converted to a std::string first, so the thread holds its own copy.
  thread_ = std::thread(&ForeignReading::Run, this, kind, path.toStdString(), options);
}

void ForeignReading::Run(Kind kind, const std::string& path, const foreign::ReadOptions& options) {
  if (kind == Kind::Load) {
    foreign_ = view_.ReadFile(path, options);
  } else {
    view_.Decode(options);
    foreign_ = true;
  }
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  doneChanged_.notify_all();
  // Queued, so Finished is delivered in the thread this object lives in, not in the worker.
  QMetaObject::invokeMethod(this, &ForeignReading::Finished, Qt::QueuedConnection);
}

bool ForeignReading::Done() {
  const std::lock_guard lock(mutex_);
  return done_;
}

bool ForeignReading::WaitFor(int milliseconds) {
  std::unique_lock lock(mutex_);
  return doneChanged_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done_; });
}

bool ForeignReading::Finish() {
  if (thread_.joinable()) thread_.join();
  running_ = false;
  return foreign_;
}

}  // namespace bq
