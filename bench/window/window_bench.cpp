// The whole job through the real window against the same work in a plain loop and against a
// plain copy, in one run: 10,000 Shift_JIS files of 4 KB dropped on the window (offscreen) and
// timed until the status reads "変換しました。", while a timer on the user-interface thread
// measures how late it fires; the same reads, conversions and writes without the window; and
// `cp -r` of the same files, which reads each whole and writes a new one, the floor of the job;
// and the plain loop's reads and saves without the conversion, what the system alone costs the
// job's way of saving.
//
//   bench_window [files] [repetitions]
//   bench_window --plain-only [files] [repetitions]   (the plain loop alone, for a profiler)
//   bench_window --parts [files] [repetitions]        (where the plain loop's time goes)
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/UnitFormMain.h"
#include "app/qt/MainWindow.h"
#include "app/qt/RadioGroup.h"
#include "conv/ConvertRequest.h"
#include "conv/Tnkf.h"
#include "job/ConvertWorker.h"
#include "job/OutputPathRules.h"
#include "job/TJvThread.h"
#include "job/TThreadFileNameList.h"
#include "platform/FileSystem.h"
#include "platform/NewFile.h"
#include "util/Tfileutility.h"

extern char** environ;

namespace quillora {
namespace {

const QString kExeInBin = QStringLiteral(QUILLORA_BIN_DIR "/quillora-bench");

// About 4 KB of Shift_JIS text: lines of kana and kanji from JIS X 0208 rows 4 and 16-47, with
// ASCII words between, fixed seed.
QByteArray SampleText(std::mt19937& rng) {
  QByteArray text;
  std::uniform_int_distribution<int> kind(0, 9), row(16, 47), cell(1, 94), kana(1, 83);
  while (text.size() < 4096) {
    const int k = kind(rng);
    int r = 4, c = kana(rng);
    if (k < 2) {
      text += "data ";
      continue;
    }
    if (k > 6) {
      r = row(rng);
      c = cell(rng);
    }
    // JIS row and cell to Shift_JIS.
    const int lead = ((r - 1) >> 1) + (r <= 62 ? 0x81 : 0xC1);
    const int trail = (r % 2 == 1) ? c + 0x3F + (c >= 64 ? 1 : 0) : c + 0x9E;
    text += char(lead);
    text += char(trail);
    if (text.size() % 80 < 2)
      text += "\r\n";
  }
  return text;
}

struct Corpus {
  QTemporaryDir dir;
  QStringList paths;
};

void MakeCorpus(Corpus& corpus, int files) {
  std::mt19937 rng(20261210);
  for (int i = 0; i < files; ++i) {
    const QString path = corpus.dir.filePath(QStringLiteral("f%1.txt").arg(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
      std::abort();
    f.write(SampleText(rng));
    corpus.paths << path;
  }
}

// The worker's own per-file step, with the file test before it, on this thread: what a run
// does for each file except handing the progress step and the list refresh to another thread.
class NoView : public TConvertView {
 public:
  void StepProgress() override {}
  void RefreshFileList() override {}
  TAnswer AskToContinue(const std::u16string&) override { std::abort(); }
};

// The component beside the benchmark, as the program loads the one beside itself.
void LoadComponent(TNkf& nkf) {
  if (nkf.load_library(kExeInBin.left(kExeInBin.lastIndexOf('/') + 1).toStdU16String() +
                       u"nkf32.dll") != 0)
    std::abort();
}

double PlainLoop(const Corpus& corpus) {
  TNkf nkf;
  LoadComponent(nkf);
  TThreadFileNameList files;
  TJvThread thread;  // no run listed: its Synchronize calls at once
  NoView view;
  TConvertWorker worker(files, nkf, thread, view);
  const TConvertSettings settings{0, 3, TNameMode::AddText, 0, u"s-", u""};
  std::vector<std::u16string> inputs;
  for (const QString& p : corpus.paths)
    inputs.push_back(p.toStdU16String());
  QElapsedTimer clock;
  clock.start();
  for (const std::u16string& input : inputs) {
    bool exists = false;
    std::unique_ptr<TInputFile> opened = TInputFile::OpenIfFile(input, exists);
    if (exists)
      worker.ConvertFile(input, settings, std::move(opened));
  }
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// What the job costs the system without converting: the same file test, whole read and save
// through an unnamed file as the plain loop, the bytes written as they were read. The plain
// loop adds the conversion, and the saving of its larger output, to this.
double Unconverted(const Corpus& corpus) {
  std::vector<std::pair<std::u16string, std::u16string>> names;
  for (const QString& p : corpus.paths) {
    std::u16string input = p.toStdU16String();
    std::u16string output = MakeFileNameWithText(input, 0, u"s-");
    names.emplace_back(std::move(input), std::move(output));
  }
  const TNextFreeName never = [](const std::u16string&) -> std::u16string { std::abort(); };
  QElapsedTimer clock;
  clock.start();
  for (const auto& [input, output] : names) {
    bool exists = false;
    std::unique_ptr<TInputFile> opened = TInputFile::OpenIfFile(input, exists);
    if (!exists || opened == nullptr)
      std::abort();
    WriteNewFile(output, ReadFileBytes(*opened), never);
  }
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Where the plain loop's time goes beyond a copy's, per file. The corpus's files take turns at
// four variants of the job, so that a host whose speed drifts during the run slows each alike:
// the read and save of the input unchanged; the same after converting it; the converted output
// saved instead; and the worker's own step. The differences are the conversion as it runs in
// the loop (where the kernel's work between two files has left the caches cold), the saving of
// the larger output, and what the worker adds around them. Medians over the repetitions of
// each variant's mean.
void Parts(int files, int repetitions) {
  TNkf nkf;
  LoadComponent(nkf);
  TThreadFileNameList list;
  TJvThread thread;  // no run listed: its Synchronize calls at once
  NoView view;
  TConvertWorker worker(list, nkf, thread, view);
  const TConvertSettings settings{0, 3, TNameMode::AddText, 0, u"s-", u""};
  const TNextFreeName never = [](const std::u16string&) -> std::u16string { std::abort(); };
  constexpr int kVariants = 4;
  std::vector<double> means[kVariants];
  for (int r = 0; r < repetitions; ++r) {
    Corpus corpus;
    MakeCorpus(corpus, files);
    double total[kVariants] = {};
    int count[kVariants] = {};
    for (int i = 0; i < files; ++i) {
      const int variant = (i + r) % kVariants;
      const std::u16string input = corpus.paths[i].toStdU16String();
      const auto start = std::chrono::steady_clock::now();
      bool exists = false;
      std::unique_ptr<TInputFile> opened = TInputFile::OpenIfFile(input, exists);
      if (!exists || opened == nullptr)
        std::abort();
      if (variant == 3) {
        worker.ConvertFile(input, settings, std::move(opened));
      } else {
        const std::u16string output = MakeFileNameWithText(input, 0, u"s-");
        std::string bytes = ReadFileBytes(*opened);
        opened.reset();
        std::string converted;
        if (variant > 0 && nkf.convert(bytes, converted, "w") != 0)
          std::abort();
        WriteNewFile(output, variant == 2 ? converted : bytes, never);
      }
      total[variant] +=
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count();
      ++count[variant];
    }
    for (int v = 0; v < kVariants; ++v)
      means[v].push_back(total[v] / count[v]);
  }
  double median[kVariants];
  for (int v = 0; v < kVariants; ++v) {
    std::sort(means[v].begin(), means[v].end());
    median[v] = means[v][means[v].size() / 2];
  }
  std::printf(
      "microseconds per file, median of %d: read and save %.2f; converted, input saved %.2f "
      "(the conversion %+.2f); output saved %.2f (the larger output %+.2f); the worker's step "
      "%.2f (the worker's own work %+.2f)\n",
      repetitions, median[0], median[1], median[1] - median[0], median[2], median[2] - median[1],
      median[3], median[3] - median[2]);
}

// `cp -r` of the corpus's folder to a new folder beside it, started and waited for.
double PlainCopy(const Corpus& corpus) {
  const std::string from = corpus.dir.path().toStdString();
  const std::string to = from + "-copy";
  const char* argv[] = {"cp", "-r", from.c_str(), to.c_str(), nullptr};
  QElapsedTimer clock;
  clock.start();
  pid_t pid = -1;
  int status = 0;
  if (::posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
      ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::abort();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  QDir(QString::fromStdString(to)).removeRecursively();
  return seconds;
}

struct WindowResult {
  double seconds;
  double p99_late_ms;
  double max_late_ms;
  double sleeps_per_file;  // the process's threads' voluntary waits, per file
  double drop_ms;          // how long the drop's handling kept the thread
};

long VoluntarySwitches() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw;
}

WindowResult ThroughWindow(const Corpus& corpus) {
  TMainWindow form(nullptr, kExeInBin.toStdU16String());
  QSignalSpy loaded(&form, &TMainWindow::FirstIdleFinished);
  form.show();
  if (!loaded.wait(10000) || !loaded.at(0).at(0).toBool())
    std::abort();
  form.RadioGroupCharsetTo->SetItemIndex(3);

  // A 10 ms timer: how late each tick comes says how long the thread was kept from its events.
  std::vector<double> late;
  QElapsedTimer tick;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    late.push_back(std::max(0.0, static_cast<double>(tick.nsecsElapsed()) / 1e6 - 10.0));
    tick.restart();
  });

  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& p : corpus.paths)
    urls << QUrl::fromLocalFile(p);
  mime.setUrls(urls);
  QElapsedTimer clock;
  const long switches_before = VoluntarySwitches();
  clock.start();
  QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(300, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  // The drop's own handling (every name tested and queued) is in the run's time, but is timed
  // apart from the timer's lateness, which is measured while the run goes on.
  const double drop_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  tick.start();
  timer.start();
  // The thread sleeps in its event loop until the run has ended, as the program's does. The
  // end step shows the status and then takes the run off the list, in one call.
  QEventLoop loop;
  const auto finished = [&] {
    return !form.Form().Converting() &&
           form.StatusBar1->currentMessage() == QStringLiteral("変換しました。");
  };
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (finished())
      loop.quit();
  });
  // The run's time ends when the status reads "変換しました。"; the loop ends a little later,
  // once the run has left the list, which the check's 1 ms timer finds.
  double seconds = 0;
  QObject::connect(form.StatusBar1, &QStatusBar::messageChanged, [&](const QString& text) {
    if (text == QStringLiteral("変換しました。")) {
      seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
      check.start();
    }
  });
  if (!finished())
    loop.exec();
  if (seconds == 0)
    std::abort();  // the run ended without its message
  const double sleeps = static_cast<double>(VoluntarySwitches() - switches_before);
  timer.stop();
  std::sort(late.begin(), late.end());
  const double p99 = late.empty() ? 0 : late[std::min(late.size() - 1, late.size() * 99 / 100)];
  return {seconds, p99, late.empty() ? 0 : late.back(),
          sleeps / static_cast<double>(corpus.paths.size()), drop_ms};
}

}  // namespace
}  // namespace quillora

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool plain_only = argc > 1 && std::string(argv[1]) == "--plain-only";
  const bool parts = argc > 1 && std::string(argv[1]) == "--parts";
  if (plain_only || parts) {
    --argc;
    ++argv;
  }
  const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int repetitions = argc > 2 ? std::atoi(argv[2]) : 3;
  if (parts) {
    quillora::Parts(files, repetitions);
    return 0;
  }
  if (plain_only) {
    for (int r = 0; r < repetitions; ++r) {
      quillora::Corpus a;
      quillora::MakeCorpus(a, files);
      std::printf("plain loop %.3f s\n", quillora::PlainLoop(a));
    }
    return 0;
  }
  std::printf("%d files of 4 KB, Shift_JIS detected, written as UTF-8; %d repetitions\n", files,
              repetitions);
  std::vector<double> plain, window, copy, window_plain, plain_copy, window_copy, unconverted_copy;
  double worst_p99 = 0, worst_late = 0;
  for (int r = 0; r < repetitions; ++r) {
    quillora::Corpus a, b, c, d;
    quillora::MakeCorpus(a, files);
    quillora::MakeCorpus(b, files);
    quillora::MakeCorpus(c, files);
    quillora::MakeCorpus(d, files);
    // The four take turns at going first, so none always meets a warmer cache.
    double p = 0, k = 0, u = 0;
    quillora::WindowResult wr{};
    for (int turn = 0; turn < 4; ++turn) {
      switch ((r + turn) % 4) {
        case 0:
          p = quillora::PlainLoop(a);
          break;
        case 1:
          wr = quillora::ThroughWindow(b);
          break;
        case 2:
          k = quillora::PlainCopy(c);
          break;
        default:
          u = quillora::Unconverted(d);
          break;
      }
    }
    const double w = wr.seconds;
    plain.push_back(p);
    window.push_back(w);
    copy.push_back(k);
    window_plain.push_back(w / p);
    plain_copy.push_back(p / k);
    window_copy.push_back(w / k);
    unconverted_copy.push_back(u / k);
    worst_p99 = std::max(worst_p99, wr.p99_late_ms);
    worst_late = std::max(worst_late, wr.max_late_ms);
    std::printf(
        "  run %d: copy %.3f s, unconverted %.3f s, plain loop %.3f s, window %.3f s; "
        "window/plain %.2f, plain/copy %.2f, window/copy %.2f, unconverted/copy %.2f; timer late "
        "p99 %.1f ms, max %.1f ms; sleeps per file %.2f; drop handled in %.1f ms\n",
        r + 1, k, u, p, w, w / p, p / k, w / k, u / k, wr.p99_late_ms, wr.max_late_ms,
        wr.sleeps_per_file, wr.drop_ms);
    std::fflush(stdout);
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf(
      "median seconds: copy %.3f, plain loop %.3f, window %.3f; worst timer lateness p99 %.1f ms "
      "(bar: 16), max %.1f ms\n",
      median(copy), median(plain), median(window), worst_p99, worst_late);
  std::printf("median unconverted/copy %.2f (the same reads and saves, not converting)\n",
              median(unconverted_copy));
  std::printf("median window/plain %.2f, plain/copy %.2f, window/copy %.2f\n", median(window_plain),
              median(plain_copy), median(window_copy));
  return 0;
}
