// Message rows: heights and layout of 10,000 mixed rows (texts with faces, images, voice clips,
// files) per row, against the row table's own reload of as many rows; and the layout of a text
// as it grows (10,000 characters with 500 faces against 1,000 with 50).

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "BenchEnvironment.h"
#include "VQBaseChatCell.h"
#include "VQChatRows.h"
#include "VQEmoji.h"
#include "VQRowTable.h"
#include "VQTextCell.h"
#include "VQUserDefaults.h"

namespace {
constexpr int kRows = 10000;
constexpr double kWidth = 700;

QString textWithFaces(int chars, int faces) {
  static const char* tags[] = {"[smile]", "[grin]", "[heart]", "[thumbsup]", "[joy]"};
  QString out;
  const int between = faces > 0 ? chars / faces : chars;
  for (int i = 0; out.size() < chars; ++i) {
    out += QStringLiteral("word ").repeated(qMax(1, between / 5));
    if (i < faces) out += QString::fromLatin1(tags[i % 5]);
  }
  return out.left(chars);
}

std::vector<VQMessagePtr> mixedMessages() {
  std::vector<VQMessagePtr> out;
  const int types[] = {1, 1, 2, 3, 9, 1, 6, 8};
  for (int i = 0; i < kRows; ++i) {
    auto m = std::make_shared<VQMessageObject>();
    const int type = types[i % 8];
    const bool own = i % 3 == 0;
    m->setType(type);
    m->setFromUserId(own ? QStringLiteral("100001") : QStringLiteral("100002"));
    m->setToUserId(own ? QStringLiteral("100002") : QStringLiteral("100001"));
    m->setContent(type == 1 ? textWithFaces(40 + (i * 37) % 300, (i % 4)) : QStringLiteral("0123456789abcdef0123456789abcdef"));
    m->setFileName(QStringLiteral("/home/u/report %1.pdf").arg(i));
    m->setTimeLen(i % 25);
    m->setTimeSend(1700000000.0 + i * 60);
    m->setIsShowTime(i % 10 == 0);
    m->setMsgId();
    out.push_back(m);
  }
  return out;
}

const std::vector<VQMessagePtr>& messages() {
  static const std::vector<VQMessagePtr> all = mixedMessages();
  return all;
}

// Every row's height, computed by its kind without a widget.
void BM_HeightsOfMixedRows(benchmark::State& state) {
  const auto& all = messages();
  double sum = 0;
  for (auto _ : state)
    for (const auto& m : all) sum += VQChatRows::heightOf(kWidth, *m);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["us_per_row"] =
      benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HeightsOfMixedRows)->Unit(benchmark::kMillisecond);

// Every row filled and laid out in a reused row of its kind, as the transcript does while
// scrolling through all of them (the media rows hold upload keys, so nothing is fetched).
void BM_FillAndLayoutMixedRows(benchmark::State& state) {
  const auto& all = messages();
  QWidget host;
  host.resize(int(kWidth), 800);
  std::map<VQChatRows::Kind, VQBaseChatCell*> rows;
  for (auto _ : state) {
    for (size_t i = 0; i < all.size(); ++i) {
      const auto kind = VQChatRows::kindOf(all[i]->type());
      VQBaseChatCell*& row = rows[kind];
      if (!row) row = VQChatRows::make(kind, &host);
      row->setGeometry(0, 0, int(kWidth), int(VQChatRows::heightOf(kWidth, *all[i])));
      VQChatRows::fill(row, &host, int(i), all[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["us_per_row"] =
      benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillAndLayoutMixedRows)->Unit(benchmark::kMillisecond);

// The reference: the row table's own reload of 10,000 two-label rows of fixed height.
class LabelRow : public VQTableRowView {
 public:
  explicit LabelRow(QWidget* parent) : VQTableRowView(parent), name(new QLabel(this)) { name->setGeometry(70, 10, 300, 20); }
  QLabel* name;
};
class LabelSource : public VQRowTableDataSource {
 public:
  int numberOfRows() const override { return kRows; }
  QString keyForRow(int row) const override { return messages()[size_t(row)]->messageId(); }
  VQTableRowView* makeRowView(QWidget* parent) override { return new LabelRow(parent); }
  void fillRowView(VQTableRowView* view, int row) override {
    static_cast<LabelRow*>(view)->name->setText(messages()[size_t(row)]->content().left(40));
  }
};
void BM_RowTableReloadOfAsManyRows(benchmark::State& state) {
  LabelSource source;
  VQRowTable table;
  table.resize(int(kWidth), 800);
  table.show();
  table.setDataSource(&source);
  for (auto _ : state) table.reloadData();
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["us_per_row"] =
      benchmark::Counter(double(kRows), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RowTableReloadOfAsManyRows)->Unit(benchmark::kMillisecond);

// A text's layout as it grows: arg 0 = characters, arg 1 = faces.
void BM_TextLayout(benchmark::State& state) {
  const QString text = textWithFaces(int(state.range(0)), int(state.range(1)));
  const QFont font = VQTextCell::textFont();
  for (auto _ : state) benchmark::DoNotOptimize(VQEmoji::fittedSize(text, font, kWidth));
}
BENCHMARK(BM_TextLayout)->Args({1000, 50})->Args({10000, 500})->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dir;
  useTemporaryDataFolders(dir);
  QApplication app(argc, argv);
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, QStringLiteral("100001"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
