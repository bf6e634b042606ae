// Numbers and JSON text that come from outside: peers' bodies, history items and the service's
// answers. Numbers beyond the range (1.15e23), "nan", "-inf" and exact 64-bit texts reach every
// reader; a plain cast of such a double is undefined behaviour (the sanitizer build stops on it),
// so every reader clamps through one conversion. JSON whose objects repeat a key is refused
// before Qt's parser, which keeps memory it never frees for such text.

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

#include "StoreFixture.h"
#include "VQJsonText.h"
#include "VQJsonValue.h"
#include "VQMessageObject.h"
#include "VQRow.h"
#include "VQSql.h"
#include "memberData.h"
#include "resumeBaseData.h"

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

enum class Reads { kHighest, kLowest, kNothing };
struct Value {
  const char* json;  // as it stands in the body
  Reads reads;
};
const Value kValues[] = {
    {"1.15e23", Reads::kHighest},           {"-1.15e23", Reads::kLowest},  {"\"9223372036854775807\"", Reads::kHighest},
    {"\"-9223372036854775808\"", Reads::kLowest}, {"\"1e23\"", Reads::kHighest}, {"\"nan\"", Reads::kNothing},
    {"\"-inf\"", Reads::kNothing},          {"\"inf\"", Reads::kNothing},
};

qint64 whole(Reads r) { return r == Reads::kHighest ? kMax : r == Reads::kLowest ? kMin : 0; }
int small(Reads r) {
  return r == Reads::kHighest ? std::numeric_limits<int>::max() : r == Reads::kLowest ? std::numeric_limits<int>::min() : 0;
}
}  // namespace

TEST(NumbersFromOutside, EveryNumberOfABodyIsClampedOrAbsentInBothReadersAndTheReencoding) {
  for (const Value& v : kValues) {
    const QString text = QStringLiteral(
                             R"({"type":%1,"timeLen":%1,"fileSize":%1,"messageNo":%1,"readPersons":%1,"readTime":%1,)"
                             R"("timeReceive":%1,"timeSend":%1,"location_x":%1,"content":"x"})")
                             .arg(QLatin1String(v.json));
    VQMessageObject stanza;
    stanza.fromDictionary(QJsonDocument::fromJson(text.toUtf8()).object(), "s1");
    VQMessageObject history;
    history.fromGroupXmlDict({{"body", text}});
    for (VQMessageObject* m : {&stanza, &history}) {
      const std::string name = std::string(v.json) + (m == &stanza ? " (stanza)" : " (history item)");
      const qint64 expected = whole(v.reads);
      EXPECT_EQ(m->type(), small(v.reads)) << name;
      for (const auto& field : {m->timeLen(), m->fileSize(), m->messageNo(), m->readPersons()}) {
        if (v.reads == Reads::kNothing)
          EXPECT_FALSE(field.has_value()) << name;
        else
          EXPECT_EQ(field.value_or(0), expected) << name;
      }
      EXPECT_EQ(m->readTime().value_or(-1), double(expected)) << name;
      EXPECT_EQ(m->timeReceive().value_or(-1), double(expected)) << name;
      EXPECT_EQ(m->timeSend().has_value(), v.reads != Reads::kNothing) << name;
      EXPECT_EQ(m->location_x().has_value(), v.reads != Reads::kNothing) << name;
      // The send time goes out again as whole seconds.
      EXPECT_EQ(m->toDictionary().value("timeSend").toDouble(), double(expected)) << name;
    }
  }
}

TEST(NumbersFromOutside, AnswerReadersClampTable) {
  for (const Value& v : kValues) {
    const QJsonObject o = QJsonDocument::fromJson(QStringLiteral(R"({"n":%1})").arg(QLatin1String(v.json)).toUtf8()).object();
    const std::string name = v.json;
    if (v.reads == Reads::kNothing) {
      EXPECT_FALSE(VQJsonValue::int64(o, "n").has_value()) << name;
      EXPECT_FALSE(VQJsonValue::real(o, "n").has_value()) << name;
    } else {
      EXPECT_EQ(VQJsonValue::int64(o, "n").value_or(0), whole(v.reads)) << name;
      EXPECT_EQ(VQJsonValue::int32(o, "n").value_or(0), small(v.reads)) << name;
    }
    // Dictionaries made from answers are read through the row readers.
    const QVariantMap map = o.toVariantMap();
    if (map.value("n").userType() == QMetaType::Double && v.reads != Reads::kNothing) {
      EXPECT_EQ(VQRow::int64(map, "n").value_or(0), whole(v.reads)) << name;
      EXPECT_EQ(VQRow::int32(map, "n").value_or(0), small(v.reads)) << name;
    }
  }
}

class OutsideNumbersStore : public StoreTest {};

TEST_F(OutsideNumbersStore, AMembersHugeJoinTimeIsStoredClamped) {
  memberData member;
  member.getDataFromDict(QJsonDocument::fromJson(R"({"userId":20000002,"nickname":"Bob","createTime":1.15e23})").object());
  member.roomId = "r1";
  ASSERT_TRUE(member.insert());
  EXPECT_EQ(VQSql::scalar(db(), "SELECT createTime FROM " + memberData::tableName("r1")).toString(),
            QString::number(kMax));
  member.createTime = -1.15e23;
  ASSERT_TRUE(member.update());
  EXPECT_EQ(VQSql::scalar(db(), "SELECT createTime FROM " + memberData::tableName("r1")).toString(),
            QString::number(kMin));
}

TEST(NumbersFromOutside, AResumesHugeBirthdayIsWrittenClamped) {
  resumeBaseData resume;
  resume.getDataFromDict(QJsonDocument::fromJson(R"({"b":"9223372036854775807"})").object());
  EXPECT_EQ(resume.setDataToDict().value("b").toLongLong(), kMax);
  resume.birthday = -1.15e23;
  EXPECT_EQ(resume.setDataToDict().value("b").toLongLong(), kMin);
}

TEST(JsonFromOutside, ObjectsThatRepeatAKeyAreRefusedTable) {
  struct Case {
    const char* text;
    bool read;
  } cases[] = {
      {R"({"a":{"b":1},"a":1})", false},
      {R"({"a":[1,{"b":2}],"a":null})", false},
      {R"({"a":1,"\u0061":2})", false},
      {"{\"\xf0\x9f\x98\x80\":1,\"\\ud83d\\ude00\":2}", false},
      {R"({"x":{"k":1,"y":{"k":2,"k":3}}})", false},
      {R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})", true},
      {R"({"a\"b":1,"a\\b":2,"ab":3})", true},
      {R"({"\ud800":1,"\udc00":2})", true},
      {R"({"type":1,"content":"{\"a\":1,\"a\":2}"})", true},
      {R"([{"a":1},{"a":1}])", false},
      {R"({"a":1)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(VQJsonText::object(QByteArray(c.text)).has_value(), c.read) << c.text;

  // A history item whose body repeats a key reads as an empty body.
  VQMessageObject m;
  m.fromGroupXmlDict({{"body", R"({"type":1,"content":"hi","type":{"x":1}})"}});
  EXPECT_EQ(m.type(), 0);
  EXPECT_TRUE(m.content().isNull());
}
