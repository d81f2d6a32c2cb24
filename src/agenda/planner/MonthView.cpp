/*
 * Stacks three month pages and keeps their months and selected date in step. value_ holds the
 * date, while year_ and month_ name the top page: setValue() changes all of them, setFirstMonth()
 * moves the pages alone, and both end in showPages(). A click passes through setValue(), so the
 * clicked month is on top before DateClick is sent.
 */
#include "agenda/planner/MonthView.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLocale>
#include <QTextCharFormat>

namespace {
const char *const kMois[12] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                               "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
}

MonthView::MonthView(QWidget *parent) : QWidget(parent) {
    for (int i = 0; i < 3; ++i) {
        titles_[i] = new QLabel(this);
        titles_[i]->setAlignment(Qt::AlignCenter);
        QFont f = titles_[i]->font();
        f.setBold(true);
        titles_[i]->setFont(f);
        pages_[i] = new QCalendarWidget(this);
        pages_[i]->setNavigationBarVisible(false);
        pages_[i]->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        pages_[i]->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
        pages_[i]->setFirstDayOfWeek(Qt::Monday);
        pages_[i]->setLocale(QLocale(QLocale::French, QLocale::France));
        pages_[i]->setGridVisible(false);
        connect(pages_[i], &QCalendarWidget::clicked, this, [this](QDate d) {
            value_ = QDate();  // a click may have turned its page: the three are laid out again
            setValue(d);
            emit DateClick(d);
        });
    }
    // value_ is still invalid here, so the early return in setValue() does not apply and the pages
    // are filled.
    setValue(QDate(2005, 1, 1));
}

void MonthView::setValue(const QDate &d) {
    // The same date on the same pages: the three calendars already show it.
    if (!d.isValid() || (d == value_ && year_ == d.year() && month_ == d.month()))
        return;
    value_ = d;
    year_ = d.year();
    month_ = d.month();
    showPages();
}

// `month` must be 1 to 12, as showPages() builds a date from it and uses that date's month to
// index kMois.
void MonthView::setFirstMonth(int year, int month) {
    year_ = year;
    month_ = month;
    showPages();
}

void MonthView::showPages() {
    QDate first(year_, month_, 1);
    for (int i = 0; i < 3; ++i) {
        // addMonths() carries the year over: from November 2025 the pages show November, December
        // and January 2026.
        const QDate m = first.addMonths(i);
        titles_[i]->setText(QString::fromUtf8(kMois[m.month() - 1]) + u' ' + QString::number(m.year()));
        QSignalBlocker block(pages_[i]);
        // Selecting turns the page to the date's month: select first, then turn back.
        pages_[i]->setSelectedDate(value_);
        pages_[i]->setCurrentPage(m.year(), m.month());
    }
}

void MonthView::resizeEvent(QResizeEvent *) {
    const int titleH = 18;
    // Whole pixels only: a height of 500 gives 166 per month and leaves 2 unused at the bottom.
    const int h = height() / 3;
    for (int i = 0; i < 3; ++i) {
        titles_[i]->setGeometry(0, i * h, width(), titleH);
        pages_[i]->setGeometry(0, i * h + titleH, width(), h - titleH);
    }
}
