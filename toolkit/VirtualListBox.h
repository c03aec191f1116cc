#pragma once
// A list box that stores no rows: it holds a row count and asks a callback for the
// text of a row each time it paints it or is asked for it.
#include <QAbstractListModel>
#include <QListView>
#include <functional>

namespace bq::tk {

class VirtualListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using RowTextFn = std::function<QString(int row)>;

  explicit VirtualListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void SetRowText(RowTextFn rowText) { rowText_ = std::move(rowText); }
  void SetCount(int count);
  int Count() const { return count_; }
  // The text of a row, or an empty text for a row the list does not have.
  QString RowText(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  int count_ = 0;
  RowTextFn rowText_;
};

class VirtualListBox : public QListView {
  Q_OBJECT

 public:
  explicit VirtualListBox(QWidget* parent = nullptr);

  void SetRowText(VirtualListModel::RowTextFn rowText);
  void SetCount(int count);
  int Count() const { return model_->Count(); }
  // Asks for every visible row again; the count stays as it is.
  void Clear();
  // The row whose rectangle holds pos (client coordinates), or -1.
  int ItemAtPos(QPoint pos) const;
  QString Item(int row) const { return model_->RowText(row); }

 signals:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  // The second press of a double click is a press too.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  VirtualListModel* model_;
};

}  // namespace bq::tk
