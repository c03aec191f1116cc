#include "OpenDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

namespace bq::tk {

namespace {

// "*.*" stands for every file; as a pattern it would need a dot in the name.
QString PatternsOf(const QString& given) {
  QStringList patterns = given.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (QString& p : patterns) {
    p = p.trimmed();
    if (p == QLatin1String("*.*")) p = QStringLiteral("*");
  }
  return patterns.join(QLatin1Char(' '));
}

// The text without a trailing "(...)" that shows the patterns.
QString LabelOf(const QString& text) {
  const qsizetype open = text.lastIndexOf(QLatin1Char('('));
  return (open > 0 && text.endsWith(QLatin1Char(')'))) ? text.left(open).trimmed() : text;
}

// Icons and type texts from the file status alone. The stock provider asks the MIME
// database, which reads the first bytes of a file whose name says too little: on the GUI
// thread that blocks for good on a FIFO, a device or some files under /proc.
class StatusOnlyIconProvider : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    return icon(info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& info) const override {
    return info.isDir() ? QStringLiteral("Ordner") : QStringLiteral("Datei");
  }
};

}  // namespace

OpenDialog::OpenDialog(QWidget* parent)
    : QObject(parent), parent_(parent), icons_(std::make_unique<StatusOnlyIconProvider>()) {}

OpenDialog::~OpenDialog() = default;

void OpenDialog::SetFilter(const QString& filter) {
  choices_.clear();
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    choices_.push_back(Choice{parts[i], PatternsOf(parts[i + 1])});
  }
}

std::unique_ptr<QFileDialog> OpenDialog::MakeDialog() const {
  auto dialog = std::make_unique<QFileDialog>(parent_);
  dialog->setOption(QFileDialog::DontUseNativeDialog);  // the same dialog on every desktop
  dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
  dialog->setIconProvider(icons_.get());
  if (!directory_.isEmpty()) dialog->setDirectory(directory_);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  QStringList nameFilters;
  for (const Choice& c : choices_) {
    nameFilters << LabelOf(c.text) + QStringLiteral(" (") + c.patterns + QLatin1Char(')');
  }
  dialog->setNameFilters(nameFilters);
  if (!nameFilters.isEmpty()) dialog->selectNameFilter(nameFilters.front());
  // The dialog matches by the patterns behind each choice; it shows the choices' own texts.
  if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    for (int i = 0; i < combo->count() && i < static_cast<int>(choices_.size()); ++i) {
      combo->setItemText(i, choices_[static_cast<std::size_t>(i)].text);
    }
  }
  return dialog;
}

bool OpenDialog::Execute() {
  std::optional<QString> chosen;
  if (chooser_) {
    chosen = chooser_(*this);
  } else {
    const auto dialog = MakeDialog();
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
      chosen = dialog->selectedFiles().front();
    }
  }
  if (!chosen || chosen->isEmpty()) return false;
  fileName_ = QFileInfo(*chosen).absoluteFilePath();
  return true;
}

}  // namespace bq::tk
