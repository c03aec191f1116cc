#pragma once
// Follows the loaded file for the generator's rewrites: the file itself is watched for
// writes, its folder for its return while it is gone; a burst of change notices becomes
// one request to load the file again once it has been quiet.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

class QFileSystemWatcher;
class QTimer;

namespace bq {

// What stands under a file's name: enough to tell a rewrite from the file as it was read.
struct FileStamp {
  bool exists = false;
  qint64 size = 0;
  qint64 modifiedSeconds = 0, modifiedNanoseconds = 0;
  qint64 changedSeconds = 0, changedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QByteArray& path);

class FileWatch : public QObject {
  Q_OBJECT

 public:
  explicit FileWatch(QObject* parent = nullptr);

  // Waits until a burst of writes to the followed file has ended.
  QTimer* ReloadTimer() const { return timer_; }
  // The followed file, the one loaded last, as the system spells its name; empty before
  // the first load.
  const QByteArray& Path() const { return path_; }

  // From now on the file at that path, as it was read (its stamp then).
  void Follow(const QByteArray& path, const FileStamp& stamp);
  // A read of the followed file failed: whatever stands under its name now (a folder, a
  // pipe, a file without read permission) and its folder are watched, so that the file
  // is read again once a readable one is back.
  void FollowAfterFailedRead(const FileStamp& stamp);

 signals:
  // The followed file changed and has been quiet since: to be loaded again.
  void Changed();
  // The followed file is gone (removed or renamed); said once until it is back.
  void Gone();

 private:
  bool Watch(const QByteArray& path);
  void Touched(bool contentChanged);
  void BurstEnded();

  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* timer_ = nullptr;
  QByteArray path_;
  FileStamp loadedStamp_;        // the file as it was read
  FileStamp failedStamp_;        // what stood under its name when a read of it last failed
  bool contentChanged_ = false;  // the watcher saw the file itself change since the last read
  bool goneReported_ = false;    // Gone has been said
  QElapsedTimer burstStart_;     // the first change notice of the present burst
};

}  // namespace bq
