// The row table with conversation-list sizes: a reload, a scroll step and a jump to the end must
// not grow with the number of rows beyond reading their keys and heights.

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "VQRowTable.h"

namespace {
// Both labels have fixed places inside a 250 by 70 row, so no layout runs when a view is made or
// refilled.
class Row : public VQTableRowView {
 public:
  explicit Row(QWidget* parent) : VQTableRowView(parent), name(new QLabel(this)), last(new QLabel(this)) {
    name->setGeometry(70, 10, 150, 20);
    last->setGeometry(70, 36, 150, 20);
  }
  QLabel* name;
  QLabel* last;
};

class Source : public VQRowTableDataSource {
 public:
  explicit Source(int n) {
    // Keys are distinct and built up front, so keyForRow hands out an implicitly shared string
    // instead of formatting one while the clock runs.
    for (int i = 0; i < n; ++i) keys << QStringLiteral("user%1").arg(i);
  }
  int numberOfRows() const override { return keys.size(); }
  QString keyForRow(int row) const override { return keys.at(row); }
  VQTableRowView* makeRowView(QWidget* parent) override { return new Row(parent); }
  void fillRowView(VQTableRowView* view, int row) override {
    // The cast holds because makeRowView creates nothing but Row.
    auto* r = static_cast<Row*>(view);
    r->name->setText(keys.at(row));
    r->last->setText(QStringLiteral("最后一条消息 %1").arg(row));
  }
  QStringList keys;
};

// The table keeps a pointer to the source, so source is declared first and destroyed last. At 560
// pixels high with 70-pixel rows, eight rows fit.
struct Fixture {
  explicit Fixture(int n) : source(n) {
    table.setRowHeight(70);
    table.resize(250, 560);
    table.show();
    table.setDataSource(&source);
    table.selectRow(n / 2);
  }
  Source source;
  VQRowTable table;
};

void BM_Reload(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  for (auto _ : state) f.table.reloadData();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Reload)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_ScrollOneRow(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  QScrollBar* bar = f.table.verticalScrollBar();
  int step = 0;
  // Offsets run 70, 140, up to 139930, then 0, one row height apart until the wrap.
  for (auto _ : state) bar->setValue((++step % 2000) * 70);
}
BENCHMARK(BM_ScrollOneRow)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);

void BM_JumpToEnd(benchmark::State& state) {
  Fixture f(int(state.range(0)));
  bool end = false;
  // The target alternates, last row first and then row 0; repeating one target would leave nothing
  // to scroll.
  for (auto _ : state) f.table.scrollRowToVisible((end = !end) ? f.table.numberOfRows() - 1 : 0);
}
BENCHMARK(BM_JumpToEnd)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this must come first; no
  // display is then needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
