#include "StatusBar.h"

#include <QAccessible>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace bq::tk {

namespace {

constexpr int kSignMargin = 6;  // room after the sign's text

// A panel with the style's warning icon before its text. The icon is painted, not a
// widget of its own, so assistive technology meets one label that reads the text.
class SignLabel : public QLabel {
 public:
  explicit SignLabel(QWidget* parent) : QLabel(parent) {
    setIndent(IconSide() + 2 * kGap);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    const int side = IconSide();
    const QRect inside = contentsRect();
    const QPoint at(inside.left() + kGap, inside.top() + (inside.height() - side) / 2);
    QPainter(this).drawPixmap(at, style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side));
  }

 private:
  static constexpr int kGap = 3;
  int IconSide() const { return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this); }
};

}  // namespace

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
  CreateSign();
  LayOutPanels();
}

void StatusBar::CreateSign() {
  sign_ = new SignLabel(this);
  sign_->setObjectName(QStringLiteral("Sign"));
  sign_->setFrameShape(QFrame::StyledPanel);
  sign_->setFrameShadow(QFrame::Sunken);
  sign_->setTextFormat(Qt::PlainText);
  sign_->hide();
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

void StatusBar::SetSign(const QString& text, const QString& details) {
  const bool shown = !text.isEmpty();
  if (sign_->text() == text && sign_->toolTip() == details && SignShown() == shown) return;
  sign_->setText(text);
  sign_->setToolTip(details);
  sign_->setAccessibleDescription(details);
  sign_->setVisible(shown);
  LayOutPanels();
  QAccessibleEvent changed(sign_, shown ? QAccessible::ObjectShow : QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&changed);
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  LayOutPanels();
}

// A panel but the last is as wide as given, or wider when its text needs more room; the
// sign keeps the room its text needs at the right end.
void StatusBar::LayOutPanels() {
  const int signWidth = SignShown() ? std::min(sign_->sizeHint().width() + kSignMargin, width()) : 0;
  if (SignShown()) sign_->setGeometry(width() - signWidth, 0, signWidth, height());
  int x = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    QLabel* panel = panels_[i];
    const bool last = i + 1 == panels_.size();
    const int w = last ? std::max(width() - signWidth - x, 0) : std::max(widths_[i], panel->sizeHint().width());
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
