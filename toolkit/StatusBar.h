#pragma once
// A status bar of text panels side by side. Every panel but the last has a given
// width and grows when its text needs more; the last reaches to the right end of the
// bar. A panel whose text is cut shows the whole text as its tool tip.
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

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOutPanels();
  static void ShowCutTextAsToolTip(QLabel* panel);

  std::vector<int> widths_;
  std::vector<QLabel*> panels_;
};

}  // namespace bq::tk
