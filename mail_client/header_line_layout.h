#pragma once

#include <QLayout>
#include <QList>

namespace tolvane::mail_client {

// One line of the message header, its items side by side, that yields room from its end: a line
// too narrow for every item at its preferred width shortens the last one first, down to its
// minimum, then the one before it, and so on; the first item takes whatever room is left over,
// so the others stand at the line's end. So the sender keeps its whole width beside the date for
// as long as the date can give way, and the two never overlap.
class HeaderLineLayout : public QLayout {
    Q_OBJECT
  public:
    HeaderLineLayout() = default;
    ~HeaderLineLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

  private:
    // The items shown, in line order.
    QList<QLayoutItem*> shownItems() const;
    int gap() const;
    // The items shown side by side, each at `itemSize`, with the gaps and margins.
    QSize lineSize(QSize (QLayoutItem::*itemSize)() const) const;

    QList<QLayoutItem*> items_;
};

}  // namespace tolvane::mail_client
