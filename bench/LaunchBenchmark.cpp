// Launch against Psi: starts `vqchat` and `psi` alternately, 10 times each, every time in a fresh
// profile (its own HOME and XDG folders, no session bus, the same environment for both) on an X
// server of its own (Xvfb, no window manager), and measures
//   - the time from starting the process to its first top-level window that is mapped and drawn
//     into (X MapNotify, then the first Damage report on that window): a window mapped before its
//     content is made does not count until the program has painted it, and
//   - its resident memory 3 s after that (Rss from /proc/PID/smaps_rollup, and the private part).
// The time to the bare MapNotify is printed beside it. Prints the medians and the ratios to Psi's;
// the targets are at most 1.0 x Psi on the drawn window and on resident memory. A launch that
// shows no drawn window within 20 s fails the program, as does a missed target.
//
//   build/bench/bench_launchbenchmark            (needs Xvfb and psi; vqchat is the one built here)

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <poll.h>
#include <signal.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
constexpr int kRounds = 10;
constexpr int kWindowTimeoutMs = 20000;
constexpr int kSettleMs = 3000;

struct Launch {
  double mappedMs = 0;
  double windowMs = 0;  // mapped and drawn
  double rssMb = 0;
  double privateMb = 0;
};

struct App {
  const char* name;
  QString program;
  std::vector<Launch> launches;
};

QString display;
QProcess* xserver = nullptr;
std::vector<std::string> failures;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// An X server of our own on the first free display number from 70 on.
bool startXvfb() {
  for (int n = 70; n < 200; ++n) {
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
      continue;
    display = QStringLiteral(":%1").arg(n);
    xserver = new QProcess;
    xserver->start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    for (int i = 0; i < 500 && xserver->state() != QProcess::NotRunning; ++i) {
      if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) return true;
      QThread::msleep(10);
    }
    return false;
  }
  return false;
}

void stopXvfb() {
  if (!xserver) return;
  xserver->terminate();
  xserver->waitForFinished(3000);
  delete xserver;
  xserver = nullptr;
}

// Rss and the private part of it, in MB, from /proc/PID/smaps_rollup.
bool residentMemory(qint64 pid, Launch& launch) {
  QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return false;
  double rss = 0, priv = 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    const double kb = parts[1].toDouble();
    if (parts[0] == "Rss:") rss = kb;
    if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:") priv += kb;
  }
  launch.rssMb = rss / 1024.0;
  launch.privateMb = priv / 1024.0;
  return rss > 0;
}

uint8_t damageEvent = 0;  // the Damage extension's DamageNotify event code on this connection

// Waits for the first top-level window that is mapped and then drawn into after now; false on
// timeout. Every top-level window gets a damage object when it is created, so that a first paint
// that comes right after the map is not missed.
bool waitForDrawnWindow(xcb_connection_t* x, xcb_window_t root, QElapsedTimer& clock, int timeoutMs, Launch& launch) {
  const int fd = xcb_get_file_descriptor(x);
  std::set<xcb_window_t> mapped;
  while (clock.elapsed() < timeoutMs) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      const uint8_t type = event->response_type & ~0x80;
      bool drawn = false;
      if (type == XCB_CREATE_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        // Errors for windows that cannot be watched (input-only ones) come back as events and are dropped.
        if (e->parent == root && !e->override_redirect)
          xcb_damage_create(x, xcb_generate_id(x), e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
      } else if (type == XCB_MAP_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (!e->override_redirect) {
          if (mapped.empty()) launch.mappedMs = clock.nsecsElapsed() / 1e6;
          mapped.insert(e->window);
        }
      } else if (damageEvent && type == damageEvent) {
        drawn = mapped.count(reinterpret_cast<xcb_damage_notify_event_t*>(event)->drawable) > 0;
      }
      free(event);
      if (drawn) {
        launch.windowMs = clock.nsecsElapsed() / 1e6;
        return true;
      }
    }
    xcb_flush(x);
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 5);
  }
  return false;
}

bool launchOnce(xcb_connection_t* x, xcb_window_t root, App& app) {
  QTemporaryDir profile;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), profile.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral("cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.path());
  env.insert(QStringLiteral("DISPLAY"), display);
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  // Nothing of the caller's Qt settings reaches either program.
  for (const char* name : {"QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_XCB_GL_INTEGRATION", "QT_STYLE_OVERRIDE",
                           "QT_SCALE_FACTOR", "QT_PLUGIN_PATH", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
    env.remove(QString::fromLatin1(name));

  // Events from earlier launches are not this one's.
  while (xcb_generic_event_t* event = xcb_poll_for_event(x)) free(event);

  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(profile.path());
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  process.start(app.program, QStringList());
  Launch launch;
  bool ok = process.waitForStarted(5000) && waitForDrawnWindow(x, root, clock, kWindowTimeoutMs, launch);
  if (ok) {
    QThread::msleep(kSettleMs);
    ok = process.state() == QProcess::Running && residentMemory(process.processId(), launch);
  }
  process.terminate();
  if (!process.waitForFinished(3000)) {
    process.kill();
    process.waitForFinished(3000);
  }
  if (!ok) {
    failures.push_back(std::string(app.name) + ": no drawn window within 20 s, or it ended before its memory was read");
    return false;
  }
  app.launches.push_back(launch);
  return true;
}

std::vector<App> apps;

void BM_LaunchAgainstPsi(benchmark::State& state) {
  xcb_connection_t* x = xcb_connect(display.toLatin1().constData(), nullptr);
  if (xcb_connection_has_error(x)) {
    state.SkipWithError("cannot reach the X server");
    failures.push_back("cannot reach the X server");
    return;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
  if (!damage || !damage->present) {
    state.SkipWithError("the X server has no Damage extension");
    failures.push_back("the X server has no Damage extension");
    return;
  }
  free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
  damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(x);
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round)
      for (App& app : apps)
        if (!launchOnce(x, screen->root, app)) state.SkipWithError("a launch failed");
  }
  for (App& app : apps) {
    std::vector<double> ms, rss;
    for (const Launch& l : app.launches) ms.push_back(l.windowMs), rss.push_back(l.rssMb);
    state.counters[std::string(app.name) + "_window_ms"] = median(ms);
    state.counters[std::string(app.name) + "_rss_MB"] = median(rss);
  }
  xcb_disconnect(x);
}
BENCHMARK(BM_LaunchAgainstPsi)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  apps = {{"vqchat", QStringLiteral(VQ_BIN_DIR "/vqchat"), {}}, {"psi", QStringLiteral("psi"), {}}};
  if (!startXvfb()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  stopXvfb();

  std::map<std::string, std::map<std::string, double>> m;
  std::printf("\nmedians of %d launches each   mapped ms  drawn ms   rss MB   private MB\n", kRounds);
  for (const App& a : apps) {
    std::vector<double> mapped, ms, rss, priv;
    for (const Launch& l : a.launches)
      mapped.push_back(l.mappedMs), ms.push_back(l.windowMs), rss.push_back(l.rssMb), priv.push_back(l.privateMb);
    m[a.name] = {{"mapped", median(mapped)}, {"ms", median(ms)}, {"rss", median(rss)}, {"priv", median(priv)}};
    std::printf("%-29s %9.0f %9.0f %8.1f %10.1f\n", a.name, m[a.name]["mapped"], m[a.name]["ms"], m[a.name]["rss"],
                m[a.name]["priv"]);
  }
  bool ok = failures.empty();
  if (m["psi"]["ms"] > 0 && m["psi"]["rss"] > 0) {
    const double time = m["vqchat"]["ms"] / m["psi"]["ms"], memory = m["vqchat"]["rss"] / m["psi"]["rss"];
    std::printf("vqchat / psi, first drawn window    %6.2f  (limit 1.0)  %s\n", time, time <= 1.0 ? "ok" : "TOO SLOW");
    std::printf("vqchat / psi, resident memory       %6.2f  (limit 1.0)  %s\n", memory, memory <= 1.0 ? "ok" : "TOO BIG");
    ok = ok && time <= 1.0 && memory <= 1.0;
  } else {
    ok = false;
  }
  for (const std::string& f : failures) std::printf("FAILED %s\n", f.c_str());
  benchmark::Shutdown();
  return ok ? 0 : 1;
}
