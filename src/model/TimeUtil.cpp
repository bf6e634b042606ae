/*
 * Turns timestamps in whole seconds into list labels and fixed date texts, and parses and writes
 * dates by pattern. Timestamps become calendar fields through local(), so a day begins at midnight
 * of the computer's time zone. The relative labels measure age against nowSeconds(), and
 * getTimeStrStyle1() also compares calendar days, because an age in seconds alone cannot tell
 * yesterday from today. getTimeStr() keeps one format string between calls; the other functions
 * depend on their arguments, the clock, the locale and the language texts.
 */
#include "TimeUtil.h"

#include <QLocale>

#include <cmath>

#include "VQClock.h"
#include "VQConstant.h"

namespace {
QString L(const char* key) { return VQConstant::L(QString::fromLatin1(key)); }

QString clock(const QDateTime& t) {
  return QString::asprintf("%d:%02d", t.time().hour(), t.time().minute());
}

QString dayWithClock(const char* key, const QDateTime& t) { return L(key) + QLatin1Char(' ') + clock(t); }

QString monthDayClock(const QDateTime& t) {
  return QString::asprintf("%02d-%02d ", t.date().month(), t.date().day()) + clock(t);
}

// Week of the month with weeks starting on Sunday, as the Gregorian calendar counts by default.
int weekOfMonth(const QDate& date) {
  // Qt numbers the weekdays from Monday 1 to Sunday 7, so the remainder turns Sunday into 0 and
  // leaves the others alone.
  const int firstWeekday = QDate(date.year(), date.month(), 1).dayOfWeek() % 7;  // Sunday 0
  // In a month that starts on a Friday, firstWeekday is 5: day 2 gives (1 + 5) / 7 + 1 = 1, and
  // day 3, the first Sunday, gives (2 + 5) / 7 + 1 = 2.
  return (date.day() - 1 + firstWeekday) / 7 + 1;
}

QString plural(qint64 n, const char* one, const char* many) {
  return QString::asprintf("%lld %s", static_cast<long long>(n), n == 1 ? one : many);
}
}  // namespace

QDateTime TimeUtil::local(qint64 t) { return QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime); }

qint64 TimeUtil::nowSeconds() { return static_cast<qint64>(std::floor(VQClock::nowSeconds())); }

QString TimeUtil::getTimeStrStyle1(qint64 t) {
  const qint64 now = nowSeconds();
  const qint64 d = now - t;
  const QDateTime when = local(t);
  const QDate today = local(now).date();
  const QDate day = when.date();

  // A time ahead of the clock gives a negative d and takes this branch too.
  if (d < 60) return L("TimeUtil_Utill");
  if (d < 1800) {
    const long m = static_cast<long>(d / 60);
    // English puts the "before" text first, with spaces between the parts; the other languages put
    // it last, joined to the unit.
    if (VQConstant::sharedInstance().sysLanguage() == QLatin1String("en"))
      return QStringLiteral("%1 %2 %3").arg(L("VQ_Before")).arg(m).arg(L("VQ_Min"));
    return QStringLiteral("%1 %2%3").arg(m).arg(L("VQ_Min"), L("VQ_Before"));
  }
  // Less than 24 hours can still cross midnight: 23:00 read at 01:00 is 7200 seconds old, but its
  // day is not today.
  if (d < 86400) return day == today ? clock(when) : dayWithClock("YESTERDAY", when);
  // The calendar day decides here as well: Monday 23:00 read on Wednesday at 01:00 is 26 hours
  // old, yet two days back.
  if (d < 172800) return dayWithClock(day == today.addDays(-1) ? "YESTERDAY" : "BEFORE_YESTERDAY", when);
  if (d < 259200) return day == today.addDays(-2) ? dayWithClock("BEFORE_YESTERDAY", when) : monthDayClock(when);
  if (day.year() == today.year()) return monthDayClock(when);
  return QString::asprintf("%d-%d-%d", day.year(), day.month(), day.day());
}

QString TimeUtil::formatDate(const QDateTime& date, const QString& format) {
  return QLocale().toString(date.toLocalTime(), format);
}

QString TimeUtil::getTimeStrStyle2(qint64 t) {
  static const char* const weekdays[] = {"TimeUtil_Sun", "TimeUtil_Mon", "TimeUtil_Tue", "TimeUtil_Wed",
                                         "TimeUtil_Thu", "TimeUtil_Fri", "TimeUtil_Sat"};
  const QDateTime when = local(t);
  const QDate day = when.date();
  const QDate today = local(nowSeconds()).date();
  const int hour = when.time().hour(), minute = when.time().minute();
  if (day == today) return QString::asprintf(hour < 12 ? "%d:%02da.m" : "%d:%02dp.m", hour, minute);
  // Week numbers restart with each month, so the month must match too; a day of the same week that
  // lies in the previous month falls through to the month and day form.
  if (day.year() == today.year() && day.month() == today.month() && weekOfMonth(day) == weekOfMonth(today))
    return L(weekdays[day.dayOfWeek() % 7]) + QString::asprintf(" %d:%02d", hour, minute);
  if (day.year() == today.year()) return QString::asprintf("%d:%d", day.month(), day.day());
  return QString::asprintf("%d:%d:%d", day.year(), day.month(), day.day());
}

QString TimeUtil::getTimeStr(qint64 t) {
  // A future time is clamped to 0 and reads "0 seconds ago".
  const qint64 s = std::max<qint64>(0, nowSeconds() - t);
  if (s < 60) return plural(s, "second ago", "seconds ago");
  if (s < 3600) return plural(s / 60, "minute ago", "minutes ago");
  if (s < 86400) return plural(s / 3600, "hour ago", "hours ago");
  if (s < 604800) return plural(s / 86400, "day ago", "days ago");
  if (s < 2419200) return plural(s / 86400 / 7, "week ago", "weeks ago");
  // The one formatter kept for the life of the process: short date and short time.
  static const QString shortForm = QLocale().dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                   QLocale().timeFormat(QLocale::ShortFormat);
  // shortForm is fixed by the first call that gets this far; a later change of the default locale
  // leaves that layout as it was.
  return QLocale().toString(local(t), shortForm);
}

QString TimeUtil::getTimeStr1(qint64 t) {
  const Components c = getComponent(t);
  return QString::asprintf("%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
}

QString TimeUtil::getTimeStr1Short(qint64 t) {
  const Components c = getComponent(t);
  return QString::asprintf("%04d-%02d-%02d", c.year, c.month, c.day);
}

QString TimeUtil::getMDStr(qint64 t) {
  const Components c = getComponent(t);
  return QString::number(c.month) + L("VQ_Month") + QString::number(c.day) + L("VQ_Day1");
}

TimeUtil::Components TimeUtil::getComponent(qint64 t) {
  const QDateTime when = local(t);
  return {when.date().year(),   when.date().month(),  when.date().day(),
          when.time().hour(),   when.time().minute(), when.time().second()};
}

QString TimeUtil::getDateStr(qint64 t) { return formatDate(local(t), QStringLiteral("yyyy-MM-dd")); }

QString TimeUtil::getTimeShort(double seconds) {
  // The finite test comes before the cast, since converting NaN or infinity to an integer is
  // undefined. Minutes do not roll over into hours: 3725.9 gives "62:05".
  const qint64 whole = std::isfinite(seconds) && seconds > 0 ? static_cast<qint64>(seconds) : 0;
  return QString::asprintf("%.2lld:%.2lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

QDateTime TimeUtil::dateFromString(const QString& text, const QString& format) {
  const QString pattern = format.isNull() ? QStringLiteral("yyyy-MM-dd") : format;
  QDateTime date = QLocale().toDateTime(text, pattern);
  if (!date.isValid()) return QDateTime();
  // Keeps the parsed clock digits and only labels them as local time; nothing is shifted.
  date.setTimeSpec(Qt::LocalTime);
  return date;
}

QString TimeUtil::formatDateFromStr(const QString& text, const QString& format) {
  // The default is settled here because dateFromString() would replace a null format with its own
  // date-only pattern.
  const QString pattern = format.isNull() ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : format;
  const QDateTime date = dateFromString(text, pattern);
  return date.isValid() ? formatDate(date, pattern) : QString();
}

int TimeUtil::dayCountForMonth(int month, int year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    default:
      // February, and also a month number outside 1 to 12, ends up here.
      return isLeapYear(year) ? 29 : 28;
  }
}

bool TimeUtil::isLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }
