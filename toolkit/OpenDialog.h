#pragma once
// A modal dialog that asks for one existing file.
//
// The filter is given as "text|pattern|text|pattern...": each pair is one choice, the
// first is preselected. The pattern "*.*" means every file, also one whose name has no
// dot. A test answers the dialog through a chooser instead of showing it.
//
// The dialog lists folders by name and file status alone: it never opens a file to
// find its type or icon, so a FIFO, a device or a file under /proc cannot block it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAbstractFileIconProvider;
class QFileDialog;
class QWidget;

namespace bq::tk {

class OpenDialog : public QObject {
  Q_OBJECT

 public:
  struct Choice {
    QString text;      // what the user sees, e.g. "C Dateien (*.c)"
    QString patterns;  // blank-separated patterns the files must match
  };
  // Answers the dialog: a path, or nothing for a cancel.
  using Chooser = std::function<std::optional<QString>(const OpenDialog&)>;

  explicit OpenDialog(QWidget* parent);
  ~OpenDialog() override;

  // The folder the dialog opens in; empty for the working folder.
  void SetDirectory(const QString& folder) { directory_ = folder; }
  QString Directory() const { return directory_; }

  void SetFilter(const QString& filter);
  const std::vector<Choice>& Choices() const { return choices_; }

  // True when a file was chosen; FileName is then its full path. A cancel keeps the
  // previous FileName.
  bool Execute();
  QString FileName() const { return fileName_; }

  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  // The dialog Execute shows, built but not shown.
  std::unique_ptr<QFileDialog> MakeDialog() const;

 private:
  QWidget* parent_;
  std::vector<Choice> choices_;
  QString fileName_;
  QString directory_;
  Chooser chooser_;
  std::unique_ptr<QAbstractFileIconProvider> icons_;
};

}  // namespace bq::tk
