#include <gtest/gtest.h>

#include "VQConstant.h"
#include "VQUserDefaults.h"

TEST(Constant, BuiltFileGivesTextsAndMissingKeyShowsItsKeyWithSuffix) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::kLocalLanguage, QStringLiteral("zh"));
  VQConstant& c = VQConstant::sharedInstance();
  EXPECT_EQ(c.LocalizedWithStr(QStringLiteral("VQ_Image")), QStringLiteral("[图片]"));
  EXPECT_EQ(VQConstant::L(QStringLiteral("NoSuchKey")), QStringLiteral("NoSuchKeySQL错误"));
}
