#include "OpenDialog.h"

#include <QComboBox>
#include <QFileDialog>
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

}  // namespace

OpenDialog::OpenDialog(QWidget* parent) : QObject(parent), parent_(parent) {}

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
