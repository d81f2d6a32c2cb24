/*
 * Presents a table widget as a grid whose row 0 is the horizontal header and whose row r is table
 * row r - 1. The selection flows both ways: the setters change the stored block and push it to the
 * table, and a selection made with the mouse is read back into the block. applying_ keeps the
 * first path from setting off the second. Cells are created when first needed, and a band picture
 * is stored in its cell as a number that the delegate paints.
 */
#include "agenda/planner/FlexGrid.h"

#include "common/Forms.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kPictureRole = Qt::UserRole + 1;

// Draws a cell's band picture under its text, as the flex grid draws cell pictures.
class BandDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The band is painted before the base class so that the text lands on top. It is stretched to
    // the cell's width but is at most 17 pixels high: a 30-pixel cell has it on its top 17 only.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const int picture = index.data(kPictureRole).toInt();
        if (picture > 0) {
            const QPixmap pm = FlexGrid::band(picture);
            const QRect r = option.rect;
            painter->drawPixmap(QRect(r.left(), r.top(), r.width(), std::min(r.height(), pm.height())), pm);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// An unknown number gives an invalid colour, which band() answers with a transparent pixmap.
QColor bandColour(int picture) {
    switch (picture) {
    case 1: return QColor(190, 220, 250);  // pale blue: marker rows
    case 2: return QColor(64, 224, 208);   // turquoise: low priority
    case 3: return QColor(255, 230, 60);   // yellow: normal priority
    case 4: return QColor(235, 60, 50);    // red: high priority
    default: return QColor();
    }
}

}  // namespace

FlexGrid::FlexGrid(QWidget *parent) : QTableWidget(parent) {
    setItemDelegate(new BandDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background-color: rgb(0,165,183); color: rgb(255,255,192); "
        "border: 1px solid rgb(0,130,150); padding: 1px; }"));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(Form::tw(255));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The grid scrolls by whole rows: its first visible row is a row, never half of one.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    // clearSelection() in applySelection() can raise this signal with nothing selected; without
    // the applying_ test, applySelection() would be entered again from within itself.
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        if (applying_)
            return;
        // A click on the time column selects nothing: the current cell stays
        // selected, as the other windows read it.
        if (selectedRanges().isEmpty())
            applySelection();
        else
            readSelection();
    });
}

// The count includes the header, so 25 gives 24 table rows, and anything below 1 is taken as 1.
// Only rows beyond the old count get a new time cell; those already there keep theirs.
void FlexGrid::setRows(int rows) {
    rows = std::max(rows, 1);
    const int old = rowCount();
    setRowCount(rows - 1);
    for (int r = old; r < rows - 1; ++r) {
        auto *t = new QTableWidgetItem();
        styleFixed(t);
        setItem(r, 0, t);
    }
    // The stored block follows a shrinking grid: with 10 rows, a current row of 15 becomes 9. With
    // the header alone it stays at 1, a row that applySelection() then finds out of range.
    row_ = std::clamp(row_, 1, std::max(1, rows - 1));
    rowSel_ = std::clamp(rowSel_, 1, std::max(1, rows - 1));
}

void FlexGrid::setCols(int cols) {
    const int old = columnCount();
    setColumnCount(cols);
    colData_.resize(cols);
    for (int c = old; c < cols; ++c)
        if (!horizontalHeaderItem(c))
            setHorizontalHeaderItem(c, new QTableWidgetItem());
    // Column 0 has just come into being, so the rows already present get their time cells now.
    if (old == 0)
        for (int r = 0; r < rowCount(); ++r) {
            auto *t = new QTableWidgetItem();
            styleFixed(t);
            setItem(r, 0, t);
        }
}

void FlexGrid::styleFixed(QTableWidgetItem *item) const {
    // The time column is fixed: it is drawn like the header and never selected.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(fixedBack());
    item->setForeground(fixedFore());
    item->setTextAlignment(Qt::AlignCenter);
}

// Finds the item behind a grid cell, or null outside the grid. A data cell that has no item yet
// gets one here, already styled for its column, even when the caller is a const method; callers
// that must not fill the grid check item() first.
QTableWidgetItem *FlexGrid::cell(int r, int c) const {
    if (c < 0 || c >= columnCount())
        return nullptr;
    if (r == 0)
        return horizontalHeaderItem(c);
    if (r < 1 || r > rowCount())
        return nullptr;
    QTableWidgetItem *it = item(r - 1, c);
    if (!it) {
        it = new QTableWidgetItem();
        if (c == 0)
            styleFixed(it);
        else
            it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const_cast<FlexGrid *>(this)->setItem(r - 1, c, it);
    }
    return it;
}

// An empty cell is answered before cell() is reached, so reading the whole grid creates no items.
QString FlexGrid::TextMatrix(int r, int c) const {
    if (r >= 1 && r <= rowCount() && c >= 0 && c < columnCount() && !item(r - 1, c))
        return QString();
    const QTableWidgetItem *it = cell(r, c);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int r, int c, const QString &text) {
    if (QTableWidgetItem *it = cell(r, c))
        it->setText(text);
}

// A column out of range reads as 0, and setColData() ignores it.
qint64 FlexGrid::ColData(int c) const { return (c >= 0 && c < colData_.size()) ? colData_.at(c) : 0; }

void FlexGrid::setColData(int c, qint64 value) {
    if (c >= 0 && c < colData_.size())
        colData_[c] = value;
}

void FlexGrid::setColWidthTwips(int c, int twips) { setColumnWidth(c, Form::tw(twips)); }

int FlexGrid::CellPicture(int r, int c) const {
    if (r < 1 || r > rowCount() || c < 0 || c >= columnCount() || !item(r - 1, c))
        return 0;
    return item(r - 1, c)->data(kPictureRole).toInt();
}

// Zero or less stores an invalid value, which CellPicture() and the delegate both read as 0.
void FlexGrid::setCellPicture(int r, int c, int picture) {
    if (r < 1)
        return;
    if (QTableWidgetItem *it = cell(r, c))
        it->setData(kPictureRole, picture > 0 ? QVariant(picture) : QVariant());
}

QPixmap FlexGrid::band(int picture) {
    // A 128 x 17 horizontal band, lighter at the top, as a cell background.
    QPixmap pm(128, 17);
    const QColor base = bandColour(picture);
    if (!base.isValid()) {
        pm.fill(Qt::transparent);
        return pm;
    }
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, 17);
    g.setColorAt(0, base.lighter(140));
    g.setColorAt(1, base);
    p.fillRect(pm.rect(), g);
    return pm;
}

// The table gives -1 when no row lies at the top edge, as in an empty grid; row 1 is then
// reported.
int FlexGrid::TopRow() const {
    const int t = QTableWidget::rowAt(0);
    return t < 0 ? 1 : t + 1;
}

void FlexGrid::setTopRow(int r) {
    if (r < 1 || r > rowCount())
        return;
    // Scrolling needs an item to aim at, and cell() makes one if the row has none.
    QTableWidgetItem *it = cell(r, 0);
    scrollToItem(it, QAbstractItemView::PositionAtTop);
}

int FlexGrid::mouseRow(const QPoint &viewportPos) const {
    const int r = QTableWidget::rowAt(viewportPos.y());
    return r < 0 ? -1 : r + 1;
}

int FlexGrid::mouseCol(const QPoint &viewportPos) const { return QTableWidget::columnAt(viewportPos.x()); }

// Both ends move together, so the order of calls matters: setRow(3) then setRowSel(8) selects rows
// 3 to 8, while the reverse order leaves row 3 alone. Columns work the same way.
void FlexGrid::setRow(int r) {
    row_ = rowSel_ = r;
    applySelection();
}

void FlexGrid::setCol(int c) {
    col_ = colSel_ = c;
    applySelection();
}

void FlexGrid::setRowSel(int r) {
    rowSel_ = r;
    applySelection();
}

void FlexGrid::setColSel(int c) {
    colSel_ = c;
    applySelection();
}

// Shows the stored block in the table, whichever end comes first. A block partly outside the grid
// leaves nothing selected, but its numbers are kept.
void FlexGrid::applySelection() {
    applying_ = true;
    clearSelection();
    const int top = std::min(row_, rowSel_), bottom = std::max(row_, rowSel_);
    const int left = std::min(col_, colSel_), right = std::max(col_, colSel_);
    if (top >= 1 && bottom <= rowCount() && left >= 0 && right < columnCount()) {
        // NoUpdate moves the current cell without selecting it; the next line then selects the
        // block, grid rows 3 to 8 being table rows 2 to 7.
        setCurrentCell(row_ - 1, col_, QItemSelectionModel::NoUpdate);
        setRangeSelected(QTableWidgetSelectionRange(top - 1, left, bottom - 1, right), true);
    }
    applying_ = false;
}

// Takes the smallest block that encloses all the selected ranges. Rows gain 1 for the header, so
// table rows 2 to 4 become 3 to 5; columns are numbered alike on both sides.
void FlexGrid::readSelection() {
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return;
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QTableWidgetSelectionRange &s : ranges) {
        top = std::min(top, s.topRow());
        bottom = std::max(bottom, s.bottomRow());
        left = std::min(left, s.leftColumn());
        right = std::max(right, s.rightColumn());
    }
    // Whatever the direction of the drag, callers read the block top-left first.
    row_ = top + 1;
    rowSel_ = bottom + 1;
    col_ = left;
    colSel_ = right;
}

// The cell hit is noted first, so a handler of either button's signal can read it. A right press
// never reaches the table, which leaves the selection as it was.
void FlexGrid::mousePressEvent(QMouseEvent *event) {
    mouseRow_ = mouseRow(event->position().toPoint());
    mouseCol_ = mouseCol(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        emit RightButtonDown(event->position().toPoint());
        return;
    }
    leftPressed_ = event->button() == Qt::LeftButton;
    QTableWidget::mousePressEvent(event);
}

// The table handles the release before Click is sent, so listeners find the selection settled. A
// release with no left press before it on the grid sends nothing.
void FlexGrid::mouseReleaseEvent(QMouseEvent *event) {
    QTableWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        emit Click();
    }
}

void FlexGrid::wheelEvent(QWheelEvent *event) {
    // Three rows per notch, whatever the desktop's setting; a row that cannot be
    // reached (past the first or last) is simply not scrolled to.
    wheelRest_ += event->angleDelta().y();
    // Division drops the fraction toward zero and the rest keeps its sign: two moves of -80 add up
    // to -160, which gives one notch down and leaves -40 for the next event.
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    if (notches != 0) {
        QScrollBar *bar = verticalScrollBar();
        // The bar counts rows, as the grid scrolls per item, and turning the wheel up lowers its
        // value: one notch up from 10 gives 7.
        bar->setValue(std::clamp(bar->value() - 3 * notches, bar->minimum(), bar->maximum()));
    }
    event->accept();
}
