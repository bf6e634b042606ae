// What refusing repeated keys costs on the JSON the client reads from outside: a chat body, a
// history page's worth of bodies read into the records the page shows, and a large answer (a
// friend list of 500 entries). Compared: Qt's parser alone (which leaks on a repeated key), the
// key check of VQJsonText before Qt's parser (what the client does), and reading the text with
// nlohmann::json and building Qt's values from its tree.

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include "VQJsonText.h"
#include "VQMessageObject.h"

namespace {

QByteArray body(int i) {
  return QJsonDocument(QJsonObject{{"type", 1},
                                   {"content", QStringLiteral("a message of some length, number %1 你好").arg(i)},
                                   {"fromUserId", "100002"},
                                   {"fromUserName", "Bob"},
                                   {"toUserId", "20000001"},
                                   {"toUserName", "Me"},
                                   {"messageId", QStringLiteral("0123456789abcdef0123456789abcd%1").arg(i % 100, 2, 10, QChar('0'))},
                                   {"timeSend", 1700000000.25 + i},
                                   {"isEncrypt", 0},
                                   {"isReadDel", 0}})
      .toJson(QJsonDocument::Compact);
}

QByteArray friendList() {
  QJsonArray entries;
  for (int i = 0; i < 500; ++i)
    entries.append(QJsonObject{{"toUserId", 100000 + i},
                               {"toNickname", QStringLiteral("friend %1").arg(i)},
                               {"status", 2},
                               {"blacklist", 0},
                               {"isBeenBlack", 0},
                               {"remarkName", QStringLiteral("remark %1").arg(i)},
                               {"createTime", 1600000000 + i}});
  return QJsonDocument(QJsonObject{{"resultCode", 1}, {"data", entries}}).toJson(QJsonDocument::Compact);
}

QJsonValue toQt(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      QJsonObject o;
      for (auto it = j.begin(); it != j.end(); ++it) o.insert(QString::fromStdString(it.key()), toQt(it.value()));
      return o;
    }
    case nlohmann::json::value_t::array: {
      QJsonArray a;
      for (const auto& v : j) a.append(toQt(v));
      return a;
    }
    case nlohmann::json::value_t::string:
      return QString::fromStdString(j.get<std::string>());
    case nlohmann::json::value_t::boolean:
      return j.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return j.get<double>();
    default:
      return QJsonValue();
  }
}

enum Way { kQtAlone, kKeyCheckThenQt, kNlohmannTree };

QJsonObject parse(const QByteArray& text, Way way) {
  switch (way) {
    case kQtAlone:
      return QJsonDocument::fromJson(text).object();
    case kKeyCheckThenQt:
      return VQJsonText::object(text).value_or(QJsonObject());
    case kNlohmannTree:
      return toQt(nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false)).toObject();
  }
  return {};
}

void BM_Body(benchmark::State& state) {
  const QByteArray text = body(7);
  for (auto _ : state) benchmark::DoNotOptimize(parse(text, Way(state.range(0))));
  state.SetBytesProcessed(state.iterations() * text.size());
}

// A page of history: twenty items, each body read into a message record.
void BM_HistoryPage(benchmark::State& state) {
  QList<QByteArray> page;
  for (int i = 0; i < 20; ++i) page << body(i);
  for (auto _ : state) {
    for (const QByteArray& text : page) {
      const QVariantMap item{{"body", QString::fromUtf8(text)}};
      VQMessageObject m;
      m.fromDictionary(parse(item.value("body").toString().toUtf8(), Way(state.range(0))));
      benchmark::DoNotOptimize(m.type());
    }
  }
}

void BM_FriendList(benchmark::State& state) {
  const QByteArray text = friendList();
  for (auto _ : state) benchmark::DoNotOptimize(parse(text, Way(state.range(0))));
  state.SetBytesProcessed(state.iterations() * text.size());
}

// The key check alone.
void BM_KeyCheck(benchmark::State& state) {
  const QByteArray text = state.range(0) == 0 ? body(7) : friendList();
  for (auto _ : state) benchmark::DoNotOptimize(VQJsonText::hasUniqueKeys(text));
  state.SetBytesProcessed(state.iterations() * text.size());
}

}  // namespace

BENCHMARK(BM_KeyCheck)->Arg(0)->Arg(1);
BENCHMARK(BM_Body)->Arg(kQtAlone)->Arg(kKeyCheckThenQt)->Arg(kNlohmannTree);
BENCHMARK(BM_HistoryPage)->Arg(kQtAlone)->Arg(kKeyCheckThenQt)->Arg(kNlohmannTree);
BENCHMARK(BM_FriendList)->Arg(kQtAlone)->Arg(kKeyCheckThenQt)->Arg(kNlohmannTree);
BENCHMARK_MAIN();
