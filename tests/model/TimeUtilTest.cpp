/*
 * Pins the exact text of the time labels, date forms, durations and parsing, and the conversions
 * between colours and hex numbers. The time cases fix both the zone and the current time, then ask
 * for the label of a moment on either side of each limit, so a limit that shifts by one second
 * fails. Expected labels are put together from the same string table the code under test reads,
 * which makes the chosen language part of the setup. The calendar and colour cases need neither
 * clock nor zone.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include <ctime>

#include "ColorUtility.h"
#include "TimeUtil.h"
#include "VQClock.h"
#include "VQConstant.h"
#include "VQResetHooks.h"
#include "VQUserDefaults.h"

namespace {
// Every case runs in UTC+8 without daylight saving, with the clock held still.
class Time : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null value means TZ was not set at all, which TearDown restores by unsetting it rather
    // than leaving it empty.
    oldTz_ = qgetenv("TZ");
    // POSIX counts the offset westward, so -8 means eight hours ahead of UTC.
    qputenv("TZ", "CST-8");
    // The C library keeps the zone it has read; without this call the new TZ might go unnoticed.
    tzset();
    VQClock::setCurrent(&clock_);
  }
  void TearDown() override {
    if (oldTz_.isNull()) qunsetenv("TZ");
    else qputenv("TZ", oldTz_);
    tzset();
  }
  // Seconds since 1970 of a local time in the zone above.
  static qint64 at(int y, int mo, int d, int h, int mi, int s = 0) {
    // Uses a fixed offset instead of the local zone, so the expected moments stay right even if
    // the TZ change failed to take effect.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, 8 * 3600).toSecsSinceEpoch();
  }
  void setNow(qint64 t, double fraction = 0) { clock_.set(static_cast<double>(t) + fraction); }
  static QString L(const char* key) { return VQConstant::L(key); }

  VQManualClock clock_;
  QByteArray oldTz_;
};
}  // namespace

TEST_F(Time, RelativeLabelBands) {
  // Chosen before the labels below are looked up. The expected strings put the number before the
  // unit, which does not hold for English.
  VQUserDefaults::standard().setObject(VQDefaultsKey::kLocalLanguage, "zh");
  // With 0.9 kept and rounded, 59 seconds ago would count as 60 and become one minute.
  setNow(at(2024, 3, 15, 10, 0), 0.9);  // the fraction of now is dropped
  const qint64 now = at(2024, 3, 15, 10, 0);
  struct Case {
    const char* what;
    qint64 t;
    QString expected;
  } cases[] = {
      {"a second in the future", now + 1, L("TimeUtil_Utill")},
      {"59 seconds ago", now - 59, L("TimeUtil_Utill")},
      {"60 seconds: one minute", now - 60, "1 " + L("VQ_Min") + L("VQ_Before")},
      {"1799 seconds: 29 minutes", now - 1799, "29 " + L("VQ_Min") + L("VQ_Before")},
      {"1800 seconds: clock time", now - 1800, "9:30"},
      {"earlier today", at(2024, 3, 15, 0, 5), "0:05"},
      {"25 hours: yesterday", at(2024, 3, 14, 9, 0), L("YESTERDAY") + " 9:00"},
      {"47 hours: two days before", at(2024, 3, 13, 11, 0), L("BEFORE_YESTERDAY") + " 11:00"},
      {"49 hours: two days before", at(2024, 3, 13, 9, 0), L("BEFORE_YESTERDAY") + " 9:00"},
      {"71 hours: three days before", at(2024, 3, 12, 11, 0), "03-12 11:00"},
      {"72 hours and more this year", at(2024, 1, 2, 7, 5), "01-02 7:05"},
      {"another year", at(2023, 11, 5, 7, 5), "2023-11-5"},
  };
  // From 1800 seconds to under 72 hours the calendar day decides, not the hours: 47 and 49 hours
  // ago both fall on 13 March and get the same label, while 71 hours ago falls on the 12th and
  // gets a date.
  for (const auto& c : cases) EXPECT_EQ(TimeUtil::getTimeStrStyle1(c.t), c.expected) << c.what;
}

TEST_F(Time, RelativeLabelAroundMidnightAndNewYear) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::kLocalLanguage, "zh");
  setNow(at(2024, 3, 15, 0, 10));
  // Under 30 minutes the minutes win even across midnight; 23:30 is 40 minutes ago, so there the
  // day counts.
  EXPECT_EQ(TimeUtil::getTimeStrStyle1(at(2024, 3, 14, 23, 50)), "20 " + L("VQ_Min") + L("VQ_Before"));
  EXPECT_EQ(TimeUtil::getTimeStrStyle1(at(2024, 3, 14, 23, 30)), L("YESTERDAY") + " 23:30");

  setNow(at(2024, 1, 1, 10, 0));
  EXPECT_EQ(TimeUtil::getTimeStrStyle1(at(2023, 12, 31, 9, 0)), L("YESTERDAY") + " 9:00");
  EXPECT_EQ(TimeUtil::getTimeStrStyle1(at(2023, 12, 30, 9, 0)), L("BEFORE_YESTERDAY") + " 9:00");
  // The year appears only from 72 hours on: 11:00 is 71 hours ago and goes without it although the
  // year has changed, 10:00 is exactly 72 and shows it.
  EXPECT_EQ(TimeUtil::getTimeStrStyle1(at(2023, 12, 29, 11, 0)), "12-29 11:00");
  EXPECT_EQ(TimeUtil::getTimeStrStyle1(at(2023, 12, 29, 10, 0)), "2023-12-29");
}

TEST_F(Time, MinutesLabelPutsTheNumberFirstExceptInEnglish) {
  setNow(at(2024, 3, 15, 10, 0));
  for (const char* lang : {"en", "malay", "zh", "big5", "th"}) {
    VQUserDefaults::standard().setObject(VQDefaultsKey::kLocalLanguage, lang);
    VQResetHooks::runAll();  // the reader chooses its language when it is made
    ASSERT_EQ(VQConstant::sharedInstance().sysLanguage(), lang);
    const QString expected = QString(lang) == "en" ? L("VQ_Before") + " 5 " + L("VQ_Min")
                                                   : "5 " + L("VQ_Min") + L("VQ_Before");
    // 9:55 is 300 seconds before now, well inside the minutes band, so only the word order differs
    // between languages.
    EXPECT_EQ(TimeUtil::getTimeStrStyle1(at(2024, 3, 15, 9, 55)), expected) << lang;
  }
}

TEST_F(Time, SecondRelativeStyle) {
  setNow(at(2024, 3, 14, 18, 0));  // a Thursday; the week of the month runs Sunday 10 to Saturday 16
  // The suffix is added to the 24-hour form, so 13:05 stays 13:05 and does not become 1:05.
  EXPECT_EQ(TimeUtil::getTimeStrStyle2(at(2024, 3, 14, 9, 5)), "9:05a.m");
  EXPECT_EQ(TimeUtil::getTimeStrStyle2(at(2024, 3, 14, 13, 5)), "13:05p.m");
  EXPECT_EQ(TimeUtil::getTimeStrStyle2(at(2024, 3, 10, 8, 0)), L("TimeUtil_Sun") + " 8:00");
  // Saturday is still to come, yet it gets its weekday name: the calendar week decides, not the
  // time elapsed.
  EXPECT_EQ(TimeUtil::getTimeStrStyle2(at(2024, 3, 16, 8, 0)), L("TimeUtil_Sat") + " 8:00");
  // Only five days back, but before Sunday the 10th, so the month and day are shown without a
  // time.
  EXPECT_EQ(TimeUtil::getTimeStrStyle2(at(2024, 3, 9, 8, 0)), "3:9");
  EXPECT_EQ(TimeUtil::getTimeStrStyle2(at(2023, 3, 14, 8, 0)), "2023:3:14");
}

TEST_F(Time, EnglishLabelUsesTheSingularExactlyForOne) {
  const qint64 now = at(2024, 3, 15, 10, 0);
  setNow(now);
  // Each pair is the age in seconds and its label. Ages are cut down to whole units, so 604799,
  // one second short of seven days, is 6 days; a future time counts as 0 seconds.
  const std::pair<qint64, const char*> cases[] = {
      {-5, "0 seconds ago"},       {1, "1 second ago"},     {59, "59 seconds ago"},  {60, "1 minute ago"},
      {3599, "59 minutes ago"},    {3600, "1 hour ago"},    {7200, "2 hours ago"},   {86400, "1 day ago"},
      {604799, "6 days ago"},      {604800, "1 week ago"},  {2419199, "3 weeks ago"},
  };
  for (const auto& [ago, expected] : cases) EXPECT_EQ(TimeUtil::getTimeStr(now - ago), expected) << ago;
  // 2419200 seconds are exactly four weeks, where the relative wording ends. The replacement text
  // is left open; it must only be non-empty and without "ago".
  const QString old = TimeUtil::getTimeStr(now - 2419200);
  EXPECT_FALSE(old.contains("ago"));
  EXPECT_FALSE(old.isEmpty());
}

TEST_F(Time, FixedFormsAndComponents) {
  const qint64 t = at(2024, 3, 5, 9, 7, 30);
  EXPECT_EQ(TimeUtil::getTimeStr1(t), "2024-03-05 09:07");
  EXPECT_EQ(TimeUtil::getTimeStr1Short(t), "2024-03-05");
  EXPECT_EQ(TimeUtil::getDateStr(t), "2024-03-05");
  EXPECT_EQ(TimeUtil::getMDStr(t), "3" + L("VQ_Month") + "5" + L("VQ_Day1"));
  const TimeUtil::Components c = TimeUtil::getComponent(t);
  EXPECT_EQ(std::make_tuple(c.year, c.month, c.day, c.hour, c.minute, c.second), std::make_tuple(2024, 3, 5, 9, 7, 30));
  // The local zone decides the date: 23:30 UTC is the next morning here.
  EXPECT_EQ(TimeUtil::getTimeStr1(QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC).toSecsSinceEpoch()),
            "2024-03-05 07:30");
  EXPECT_EQ(TimeUtil::formatDate(QDateTime::fromSecsSinceEpoch(t), "MM-dd HH:mm"), "03-05 09:07");
  // The moment is given in UTC, where it is 01:07; the result must still be in local time.
  EXPECT_EQ(TimeUtil::formatDate(QDateTime::fromSecsSinceEpoch(t, Qt::UTC), "HH:mm"), "09:07");
}

TEST_F(Time, DurationsAndParsing) {
  // Fractions are cut, negative lengths give zero, and minutes run past 59 without an hours field:
  // 6000 seconds are 100:00.
  const std::pair<double, const char*> durations[] = {{0, "00:00"}, {5.9, "00:05"}, {65, "01:05"},
                                                      {-3, "00:00"}, {6000, "100:00"}};
  for (const auto& [seconds, expected] : durations) EXPECT_EQ(TimeUtil::getTimeShort(seconds), expected) << seconds;

  const QDateTime day = TimeUtil::dateFromString("2024-02-29");
  ASSERT_TRUE(day.isValid());
  // A date without a time means local midnight, not midnight UTC.
  EXPECT_EQ(day.toSecsSinceEpoch(), at(2024, 2, 29, 0, 0));
  // 2023 has no 29 February; the date must be refused, not carried over to 1 March.
  EXPECT_FALSE(TimeUtil::dateFromString("2023-02-29").isValid());
  EXPECT_FALSE(TimeUtil::dateFromString("yesterday").isValid());
  EXPECT_EQ(TimeUtil::dateFromString("05/03/2024 10:20", "dd/MM/yyyy HH:mm").toSecsSinceEpoch(), at(2024, 3, 5, 10, 20));
  EXPECT_EQ(TimeUtil::formatDateFromStr("2024-03-05 09:07:30"), "2024-03-05 09:07:30");
  EXPECT_EQ(TimeUtil::formatDateFromStr("2024-3-5", "yyyy-M-d"), "2024-3-5");
  // Null, not just empty, marks text that could not be parsed.
  EXPECT_TRUE(TimeUtil::formatDateFromStr("nonsense").isNull());
}

TEST(Calendar, MonthLengthsAndLeapYears) {
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(TimeUtil::dayCountForMonth(m, 2023), lengths[m - 1]) << m;
  EXPECT_EQ(TimeUtil::dayCountForMonth(2, 2024), 29);
  // Centuries are leap years only when divisible by 400, so 1900 has 28 days in February and 2000
  // has 29.
  EXPECT_EQ(TimeUtil::dayCountForMonth(2, 1900), 28);
  EXPECT_EQ(TimeUtil::dayCountForMonth(2, 2000), 29);
  for (int y : {2000, 2024, 1996}) EXPECT_TRUE(TimeUtil::isLeapYear(y)) << y;
  for (int y : {1900, 2023, 2100}) EXPECT_FALSE(TimeUtil::isLeapYear(y)) << y;
}

TEST(Colour, HexConversionsCutTowardZero) {
  const QColor grey = ColorUtility::colorWithHex(0xF4F4F4, 1.0);
  EXPECT_DOUBLE_EQ(grey.redF(), 0xF4 / 255.0);
  EXPECT_EQ(grey.rgb() & 0xFFFFFF, 0xF4F4F4u);
  EXPECT_DOUBLE_EQ(grey.alphaF(), 1.0);
  // The top byte is the alpha: 0x80 here, with 0x102030 as the colour.
  const QColor argb = ColorUtility::colorWithARGB(0x80102030);
  EXPECT_EQ(argb.rgb() & 0xFFFFFF, 0x102030u);
  EXPECT_NEAR(argb.alphaF(), 0x80 / 255.0, 1e-4);
  // The alpha of 0.5 does not enter the number.
  EXPECT_EQ(ColorUtility::colorHex(ColorUtility::colorWithHex(0x123456, 0.5)), 0x123456u);
  // Padded with zeros to six digits; 5/255 must come back as 5 although results are cut.
  EXPECT_EQ(ColorUtility::colorHexString(QColor::fromRgbF(0, 0, 5 / 255.0)), "000005");
  EXPECT_EQ(ColorUtility::colorHexString(ColorUtility::colorWithHex(0xABCDEF, 1)), "abcdef");
  // 0.999 * 255 is about 254.7, which rounding would turn into 255.
  EXPECT_EQ(ColorUtility::colorHex(QColor::fromRgbF(0.999, 0, 0)) >> 16, 254u);
  EXPECT_EQ(ColorUtility::colorHex(QColor::fromHsv(0, 255, 255)), 0xFF0000u);  // not RGB: converted
}
