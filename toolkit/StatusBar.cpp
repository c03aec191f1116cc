#include "StatusBar.h"

#include <algorithm>

namespace bq::tk {

StatusBar::StatusBar(std::vector<int> panelWidths, QWidget* parent)
    : QFrame(parent), widths_(std::move(panelWidths)) {
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Panel%1").arg(i));
    label->setAccessibleName(QStringLiteral("Statusfeld %1").arg(i));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setIndent(2);
    panels_.push_back(label);
  }
  LayOutPanels();
}

void StatusBar::SetPanelText(int i, const QString& text) {
  if (QLabel* label = Panel(i)) label->setText(text);
}

QString StatusBar::PanelText(int i) const {
  const QLabel* label = Panel(i);
  return label ? label->text() : QString();
}

QLabel* StatusBar::Panel(int i) const {
  if (i < 0 || i >= PanelCount()) return nullptr;
  return panels_[static_cast<std::size_t>(i)];
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayOutPanels();
}

void StatusBar::LayOutPanels() {
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const bool last = i + 1 == panels_.size();
    const int w = last ? std::max(width() - x, 0) : widths_[i];
    panels_[i]->setGeometry(x, 0, w, height());
    x += w;
  }
}

}  // namespace bq::tk
