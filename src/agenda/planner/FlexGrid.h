#pragma once
#include <QPixmap>
#include <QTableWidget>
#include <QVector>

// The week grid as the agenda windows read it: row 0 holds the column headers,
// column 0 the slot starts, and (Row, Col)..(RowSel, ColSel) the selected block.
// Row 0 is drawn as the table's header so it stays in view while scrolling;
// every other row r is table row r - 1.
class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget *parent = nullptr);

    // Rows include the header row 0.
    int Rows() const { return rowCount() + 1; }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);

    // The current cell and the other end of the selection. A block is always
    // reported top-left first (Row <= RowSel, Col <= ColSel), however it was dragged.
    int Row() const { return row_; }
    int Col() const { return col_; }
    int RowSel() const { return rowSel_; }
    int ColSel() const { return colSel_; }
    // Moving the current cell makes it the whole selection; RowSel/ColSel then extend it.
    void setRow(int r);
    void setCol(int c);
    void setRowSel(int r);
    void setColSel(int c);

    QString TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString &text);

    // Per-column data: the day number of a day column.
    qint64 ColData(int c) const;
    void setColData(int c, qint64 value);

    void setColWidthTwips(int c, int twips);

    // Cell pictures: 0 none, 1 the marker band, 2..4 the priority bands.
    int CellPicture(int r, int c) const;
    void setCellPicture(int r, int c, int picture);
    static QPixmap band(int picture);

    // First visible data row (1-based, as Row).
    int TopRow() const;
    void setTopRow(int r);

    // Grid cell under a point of the viewport; -1 outside the cells.
    int mouseRow(const QPoint &viewportPos) const;
    int mouseCol(const QPoint &viewportPos) const;
    // The cell under the mouse at the last button press.
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // Fixed cells (row 0 and column 0) colours.
    static QColor fixedBack() { return QColor(0, 165, 183); }
    static QColor fixedFore() { return QColor(255, 255, 192); }

signals:
    // A left click on a cell, once the current cell has followed the mouse.
    void Click();
    // The right button pressed at a viewport position.
    void RightButtonDown(const QPoint &viewportPos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QTableWidgetItem *cell(int r, int c) const;  // created on demand for r >= 1
    void styleFixed(QTableWidgetItem *item) const;
    void applySelection();
    void readSelection();

    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    QVector<qint64> colData_;
    bool applying_ = false;
    bool leftPressed_ = false;
    int mouseRow_ = -1, mouseCol_ = -1;
    int wheelRest_ = 0;  // part of a notch not yet scrolled (fine-grained wheels)
};
