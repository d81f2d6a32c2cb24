#pragma once
#include <QDate>
#include <QWidget>
#include <array>

class QCalendarWidget;
class QLabel;

// The planner's month calendar: three consecutive months, one under the other,
// with one chosen date; a click on a day reports that date.
class MonthView : public QWidget {
    Q_OBJECT
public:
    explicit MonthView(QWidget *parent = nullptr);

    QDate value() const { return value_; }
    // Chooses the date and brings its month to the top.
    void setValue(const QDate &d);

    // The first month shown.
    int Month() const { return month_; }
    int Year() const { return year_; }
    void setFirstMonth(int year, int month);

signals:
    void DateClick(const QDate &d);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPages();

    std::array<QLabel *, 3> titles_{};
    std::array<QCalendarWidget *, 3> pages_{};
    QDate value_;
    int year_ = 2005, month_ = 1;
};
