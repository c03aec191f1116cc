#include "StatusBar.h"

#include <QAccessible>
#include <algorithm>

namespace bq::tk {

StatusBar::StatusBar(std::vector<int> panelWidths, QWidget* parent)
    : QFrame(parent), widths_(std::move(panelWidths)) {
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("Panel%1").arg(i));
    // No accessible name of its own: assistive technology reads the shown text as the name.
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
  QLabel* label = Panel(i);
  if (label == nullptr || label->text() == text) return;
  label->setText(text);
  LayOutPanels();
  // The label does not announce its new text itself; a screen reader that follows the
  // status bar learns of it through this event.
  QAccessibleEvent changed(label, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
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

// A panel but the last is as wide as given, or wider when its text needs more room.
void StatusBar::LayOutPanels() {
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    QLabel* panel = panels_[i];
    const bool last = i + 1 == panels_.size();
    const int w = last ? std::max(width() - x, 0) : std::max(widths_[i], panel->sizeHint().width());
    panel->setGeometry(x, 0, w, height());
    ShowCutTextAsToolTip(panel);
    x += w;
  }
}

// A panel too narrow for its text shows all of it as its tool tip.
void StatusBar::ShowCutTextAsToolTip(QLabel* panel) {
  const bool cut = panel->sizeHint().width() > panel->width();
  panel->setToolTip(cut ? panel->text() : QString());
}

}  // namespace bq::tk
