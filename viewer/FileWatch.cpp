#include "FileWatch.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>

namespace bq {

namespace {

// A rewrite reaches the viewer as a burst of change notices; the reload waits until the
// file has been quiet this long, but not longer than the longest wait after the first notice.
constexpr int kReloadQuietMs = 300;
constexpr int kReloadLongestWaitMs = 2000;

// The folder part of a file's name; "." for a name without one.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

}  // namespace

FileStamp StampOf(const QByteArray& path) {
  struct stat info {};
  if (::stat(path.constData(), &info) != 0) return FileStamp{};
  return FileStamp{true, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec,
                   info.st_ctim.tv_nsec};
}

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("ReloadTimer"));
  timer_->setSingleShot(true);
  timer_->setInterval(kReloadQuietMs);
  watcher_ = new QFileSystemWatcher(this);
  connect(timer_, &QTimer::timeout, this, &FileWatch::BurstEnded);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Touched(true); });
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Touched(false); });
}

// The file itself is watched for writes; while it is gone, or unreadable, its folder is
// watched for its return. So is the folder of a file that cannot be watched itself.
void FileWatch::Follow(const QByteArray& path, const FileStamp& stamp) {
  path_ = path;
  loadedStamp_ = stamp;
  contentChanged_ = false;
  goneReported_ = false;
  failedStamp_ = FileStamp{};
  timer_->stop();
  const QStringList watched = watcher_->files() + watcher_->directories();
  if (!watched.isEmpty()) watcher_->removePaths(watched);
  if (!Watch(path_)) Watch(FolderOf(path_));
}

// The picture stays the last one read; the file is followed on.
void FileWatch::FollowAfterFailedRead(const FileStamp& stamp) {
  contentChanged_ = false;
  goneReported_ = false;
  failedStamp_ = stamp;
  Watch(path_);
  Watch(FolderOf(path_));
}

// Qt's watcher takes names as text and spells them with QFile::encodeName: a name whose
// bytes do not come back from that (one that is not UTF-8) cannot be watched. True when
// the path is watched now.
bool FileWatch::Watch(const QByteArray& path) {
  const QString name = QFile::decodeName(path);
  if (QFile::encodeName(name) != path) return false;
  if (watcher_->files().contains(name) || watcher_->directories().contains(name)) return true;
  return QFileInfo::exists(name) && watcher_->addPath(name);
}

void FileWatch::Touched(bool contentChanged) {
  contentChanged_ = contentChanged_ || contentChanged;
  if (!timer_->isActive()) {
    burstStart_.start();
    timer_->start();
  } else if (burstStart_.elapsed() < kReloadLongestWaitMs) {
    timer_->start();  // still writing: wait for the quiet
  }
}

// After a burst of change notices: the file again if it changed; once, that it is gone.
void FileWatch::BurstEnded() {
  if (path_.isEmpty()) return;
  const FileStamp now = StampOf(path_);
  if (!now.exists) {
    if (!goneReported_) emit Gone();
    goneReported_ = true;
    // A file replaced or removed is no longer watched; its folder tells of its return.
    Watch(FolderOf(path_));
    return;
  }
  // Another file of the folder changed, or nothing changed since the read that failed.
  if (!contentChanged_ && (now == loadedStamp_ || now == failedStamp_)) return;
  emit Changed();
}

}  // namespace bq
