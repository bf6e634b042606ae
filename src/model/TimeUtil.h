#pragma once
// Times as texts: the relative label of the conversation and contact lists, date formatting by
// pattern, and a few fixed forms. Times are whole seconds since 1970 (or QDateTime); calendar work
// is Gregorian in the computer's current time zone, formatting uses the current locale, and "now"
// is VQClock's. Texts come from the constants reader (VQConstant::L).
//
// Patterns are Qt's date-format patterns (QDateTime::toString), which read the letters the client
// uses (yyyy, MM, dd, HH, mm, ss, and quoted text) as the platform's patterns do.

#include <QDateTime>
#include <QString>

class TimeUtil {
 public:
  struct Components {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  };

  // The relative list label: "just now", minutes ago, today's clock time, yesterday / the day
  // before with the clock time, month-day with the time, or year-month-day.
  static QString getTimeStrStyle1(qint64 t);
  static QString formatDate(const QDateTime& date, const QString& format);
  // Today "%d:%02da.m" / "%d:%02dp.m" (24-hour hour); in this week of this month the weekday
  // with the time; this year "%d:%d" of month and day; else "%d:%d:%d".
  static QString getTimeStrStyle2(qint64 t);
  // English: "5 seconds ago" ... "3 weeks ago", from four weeks on the short date and time.
  static QString getTimeStr(qint64 t);
  static QString getTimeStr1(qint64 t);       // "2024-03-05 09:07"
  static QString getTimeStr1Short(qint64 t);  // "2024-03-05"
  static QString getMDStr(qint64 t);          // month, L("VQ_Month"), day, L("VQ_Day1")
  static Components getComponent(qint64 t);
  static QString getDateStr(qint64 t);  // "yyyy-MM-dd"
  // "%.2d:%.2d" of whole minutes and remaining seconds; a negative duration counts as 0.
  static QString getTimeShort(double seconds);
  // The parsed date in local time, or an invalid QDateTime. A null format means "yyyy-MM-dd".
  static QDateTime dateFromString(const QString& text, const QString& format = QString());
  // Parsed and written again with the same pattern (null format: "yyyy-MM-dd HH:mm:ss"); a null
  // text when it does not parse.
  static QString formatDateFromStr(const QString& text, const QString& format = QString());
  static int dayCountForMonth(int month, int year);
  static bool isLeapYear(int year);

 private:
  static QDateTime local(qint64 t);
  static qint64 nowSeconds();
};
