#pragma once
// A status bar of text panels side by side. Every panel but the last has a given
// width and grows when its text needs more; the last reaches to the right end of the
// bar, or to a warning sign at its right end while one is shown. A panel whose text is
// cut shows the whole text as its tool tip.
#include <QFrame>
#include <QLabel>
#include <vector>

namespace bq::tk {

class StatusBar : public QFrame {
  Q_OBJECT

 public:
  StatusBar(std::vector<int> panelWidths, QWidget* parent = nullptr);

  int PanelCount() const { return static_cast<int>(panels_.size()); }
  // Replaces the whole text of panel i; an index without a panel changes nothing.
  void SetPanelText(int i, const QString& text);
  QString PanelText(int i) const;
  QLabel* Panel(int i) const;

  // Shows a warning sign with a short text at the right end of the bar; its tool tip
  // and accessible description are the details. An empty text takes the sign away.
  void SetSign(const QString& text, const QString& details);
  bool SignShown() const { return !sign_->isHidden(); }
  QLabel* Sign() const { return sign_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateSign();
  void LayOutPanels();
  static void ShowCutTextAsToolTip(QLabel* panel);

  std::vector<int> widths_;
  std::vector<QLabel*> panels_;
  QLabel* sign_;  // the warning sign, hidden while there is none
};

}  // namespace bq::tk
