/*
 * Checks how a list of preferred languages becomes one of three interface codes, and how those
 * codes are then used. The first test feeds in locale names and expects zh, big5 or en. The second
 * takes such codes, asks whether they count as Chinese and turns them into the codes sent to the
 * server.
 */
#include <gtest/gtest.h>

#include <memory>

#include "VQMyTools.h"

TEST(MyTools, FirstPreferredLanguageDecidesByScript) {
  struct Case {
    QStringList preferred;
    const char* expected;
  } cases[] = {
      {{"zh-CN", "en-US"}, "zh"},   {{"zh-TW"}, "big5"},          {{"zh-HK"}, "big5"},
      {{"zh-MO"}, "big5"},          {{"zh-SG"}, "zh"},            {{"zh"}, "zh"},
      {{"zh-Hans-HK"}, "zh"},       {{"zh-Hant-CN"}, "big5"},     {{"zh-Hans"}, "zh"},
      {{"zh-Hant"}, "big5"},        {{"zh_TW.UTF-8"}, "big5"},    {{"zh_CN.UTF-8"}, "zh"},
      {{"en-US", "zh-CN"}, "en"},   {{"ms-MY"}, "en"},            {{"th-TH"}, "en"},
      {{"ja-JP"}, "en"},            {{}, "en"},                   {{""}, "en"},
      {{"C"}, "en"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VQMyTools::languageForPreferred(c.preferred), c.expected) << c.preferred.join(',').toStdString();
  // The language of the machine running the test is unknown, so just membership in the three codes
  // is checked.
  const QString system = VQMyTools::getCurrentSysLanguage();
  EXPECT_TRUE(system == "zh" || system == "big5" || system == "en") << system.toStdString();
}

TEST(MyTools, ChineseCodesAndServerCodes) {
  EXPECT_TRUE(VQMyTools::isChineseLanguage("zh"));
  EXPECT_TRUE(VQMyTools::isChineseLanguage("big5"));
  EXPECT_FALSE(VQMyTools::isChineseLanguage("en"));
  EXPECT_FALSE(VQMyTools::isChineseLanguage("malay"));
  // A null or empty code falls back to the system language, so the expected answer is worked out
  // at run time.
  const bool systemChinese = VQMyTools::getCurrentSysLanguage() != "en";
  EXPECT_EQ(VQMyTools::isChineseLanguage(QString()), systemChinese);
  EXPECT_EQ(VQMyTools::isChineseLanguage(""), systemChinese);

  const std::pair<const char*, const char*> server[] = {
      {"zh", "zh"}, {"big5", "big5"}, {"th", "th"}, {"malay", "ms"}, {"en", "en"}, {"fr", "en"}, {"", "en"}};
  for (const auto& [code, expected] : server) EXPECT_EQ(VQMyTools::severLanguage(code), expected) << code;
}
