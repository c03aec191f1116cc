/*
 * Shows a row count through a flat list model that asks a callback for each row's text on demand
 * and stores none. The box owns the model and forwards count and callback to it; a new callback
 * sends no model signal, so the box repaints its viewport itself.
 */
#include "VirtualListBox.h"

#include <QMouseEvent>
#include <algorithm>

namespace bq::tk {

void VirtualListModel::SetCount(int count) {
  beginResetModel();
  // A negative count becomes zero; the reset tells the view to forget its rows.
  count_ = std::max(count, 0);
  endResetModel();
}

QString VirtualListModel::RowText(int row) const {
  if (row < 0 || row >= count_ || !rowText_) return {};
  return rowText_(row);
}

int VirtualListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : count_;
}

QVariant VirtualListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_) return {};
  // Screen readers get the same text as the painted row.
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return RowText(index.row());
  return {};
}

VirtualListBox::VirtualListBox(QWidget* parent)
    : QListView(parent), model_(new VirtualListModel(this)) {
  setModel(model_);
  setUniformItemSizes(true);  // keeps millions of rows instant: no row is measured
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void VirtualListBox::SetRowText(VirtualListModel::RowTextFn rowText) {
  model_->SetRowText(std::move(rowText));
  viewport()->update();
}

void VirtualListBox::SetCount(int count) { model_->SetCount(count); }

void VirtualListBox::Clear() { viewport()->update(); }

int VirtualListBox::ItemAtPos(QPoint pos) const {
  if (!viewport()->rect().contains(pos)) return -1;
  const QModelIndex index = indexAt(pos);
  return index.isValid() ? index.row() : -1;
}

void VirtualListBox::mousePressEvent(QMouseEvent* event) {
  QListView::mousePressEvent(event);
  // Sent after the base handling, so the selection already follows the press.
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void VirtualListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

}  // namespace bq::tk
