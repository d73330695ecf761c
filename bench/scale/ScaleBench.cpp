// The main window on a 1,000,000-row dictionary, every figure measured in the same run as
// zorvik-dict's export of the same file (the yardstick), with its ratio to it and the peak memory.
//
// Steps, each driven as a user drives it (key presses, button clicks, the real handlers) and timed
// up to the list's next paint: the window's start (load step, column sizing, first paint), an Exact
// search with Enter, a WildCard search with the Search button, emptying the box, scrolling to the
// end of the list, Display of the last key, and File > Update with a 1,000-row and a 100,000-row
// update (timed until the progress window shows: that is how long the window does not answer).
//
// Each figure has two goals: a time past which a user notices a stall ("STALL"), and for the steps
// that read the whole table a ratio to the export ("met" or "MISSED"); the window's peak memory has
// one too. Nothing here passes or fails a build. Runs are repeated and taken in turns; medians are printed
// with the best run.
//
// Usage: bench_scale [--rows N] [--repeat N]

#include "QuietDesktop.h"
#include "config/Configuration.h"
#include "platform/Platform.h"
#include "ui/browser/WebEngineSetup.h"
#include "ui/main/KeywordListModel.h"
#include "ui/main/MDI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The password of the files this benchmark makes for itself.
const char* const kPassword = "scale-benchmark";

class ChosenFile : public platform::FileChooser {
public:
    QString next;
    QString chooseFileToOpen(QWidget*) override { return next; }
};

// ---- the dictionary ----

// Words of astrology terms; keys are phrases of one to five of them, so they run from a few
// characters to about sixty, and links carry the phrase as a slug, about 80 characters in all.
const char* const kWords[] = {
    "Sun",        "Moon",      "Mercury",     "Venus",      "Mars",      "Jupiter",     "Saturn",
    "Uranus",     "Neptune",   "Pluto",       "Chiron",     "Ceres",     "Pallas",      "Juno",
    "Vesta",      "Aries",     "Taurus",      "Gemini",     "Cancer",    "Leo",         "Virgo",
    "Libra",      "Scorpio",   "Sagittarius", "Capricorn",  "Aquarius",  "Pisces",      "conjunction",
    "opposition", "trine",     "square",      "sextile",    "quincunx",  "semisextile", "sesquiquadrate",
    "in",         "the",       "of",          "First",      "Second",    "Third",       "Fourth",
    "Fifth",      "Sixth",     "Seventh",     "Eighth",     "Ninth",     "Tenth",       "Eleventh",
    "Twelfth",    "House",     "cusp",        "retrograde", "direct",    "station",     "progressed",
    "solar",      "lunar",     "return",      "eclipse",    "node",      "North",       "South",
    "Ascendant",  "Midheaven", "Descendant",  "Imum",       "Coeli",     "decan",       "dwad",
    "exaltation", "detriment", "fall",        "rulership",  "dignity",   "sect",        "diurnal",
    "nocturnal",  "transit",   "synastry",    "composite",  "harmonic",  "arc",         "primary",
    "directions", "fixed",     "star",        "Regulus",    "Algol",     "Spica",       "Antares",
    "Aldebaran",  "Fomalhaut", "lot",         "Fortune",    "Spirit",    "horary",      "electional",
    "mundane",    "natal",     "chart",       "wheel",      "orb",       "applying",    "separating",
    "void",       "course",    "element",     "fire",       "earth",     "air",         "water",
    "modality",   "cardinal",  "mutable",     "angular",    "succedent", "cadent",      "hemisphere",
};
constexpr int kWordCount = static_cast<int>(sizeof kWords / sizeof kWords[0]);
// The last row's key, found nowhere else: Display of it reads the whole table.
const char* const kLastKey = "Zeta Reticuli";

std::string slug(const std::string& key)
{
    std::string s;
    for (char c : key)
        s += c == ' ' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// A small generator of its own, so that row n's key can be made again without the rows before it.
std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string keyFor(std::uint64_t seed)
{
    std::uint64_t r = mix(seed);
    std::string key = kWords[r % kWordCount];
    for (int n = static_cast<int>(mix(r) % 5); n > 0; --n) {
        r = mix(r);
        key.append(" ").append(kWords[r % kWordCount]);
    }
    return key;
}

std::string dictionaryKey(long row, long rows)
{
    return row + 1 == rows ? std::string(kLastKey) : keyFor(static_cast<std::uint64_t>(row));
}

std::string linkFor(const std::string& key, long serial)
{
    return "https://www.zorvik-astrology.test/dictionary/terms/" + slug(key) + "-" + std::to_string(serial) +
           ".html";
}

// Writes the CSV of a dictionary of rows rows; returns the mean key and link lengths.
std::pair<double, double> writeDictionaryCsv(const std::string& path, long rows)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("Key,Link,Names\r\n", f);
    double keys = 0, links = 0;
    for (long i = 0; i < rows; ++i) {
        const std::string key = dictionaryKey(i, rows);
        const std::string link = linkFor(key, i);
        keys += static_cast<double>(key.size());
        links += static_cast<double>(link.size());
        std::fprintf(f, "%s,%s,astro\r\n", key.c_str(), link.c_str());
    }
    std::fclose(f);
    return {keys / static_cast<double>(rows), links / static_cast<double>(rows)};
}

// An update of rows rows: every other one new, the others a link the dictionary holds already.
void writeUpdateCsv(const std::string& path, long rows, long dictionaryRows)
{
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("Key,Link,Names\r\n", f);
    for (long i = 0; i < rows; ++i) {
        const std::uint64_t seed = mix(static_cast<std::uint64_t>(i) + 0x5EED0000ull);
        std::string key, link;
        if (i % 2 == 0) {
            key = keyFor(seed);
            link = "https://www.zorvik-astrology.test/dictionary/new/" + slug(key) + "-" + std::to_string(i) +
                   ".html";
        } else {
            const long n = static_cast<long>(seed % static_cast<std::uint64_t>(dictionaryRows));
            key = dictionaryKey(n, dictionaryRows);
            link = linkFor(key, n);
        }
        std::fprintf(f, "%s,%s,astro\r\n", key.c_str(), link.c_str());
    }
    std::fclose(f);
}

// ---- processes and memory ----

struct ChildRun {
    double ms = 0;
    double peakMiB = 0;
    int status = 0;
};

// Runs argv under GNU time with its standard output thrown away: its wall time and peak resident
// memory. (The peak of a child spawned from this process would start from this process's own.)
ChildRun runChild(const std::vector<std::string>& argv, const std::string& report)
{
    std::vector<std::string> timed{"/usr/bin/time", "-f", "%M", "-o", report};
    timed.insert(timed.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& a : timed)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    ChildRun run;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        run.status = -1;
    } else {
        waitpid(pid, &run.status, 0);
        run.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QFile file(QString::fromStdString(report));
        if (file.open(QIODevice::ReadOnly))
            run.peakMiB = file.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .first()
                       .toDouble() /
                   1024.0;
    }
    return 0;
}

// Starts a new high-water mark of this process's resident memory.
void resetPeak()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// ---- the window ----

// Counts the paints of a widget, so a step can wait for the list to be drawn.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Closes the progress window as soon as it shows, noting when; the merge is what the user waits for.
class ProgressWatcher : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    double shownAtMs = -1;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("frmPB") &&
            shownAtMs < 0) {
            shownAtMs = static_cast<double>(clock->nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, static_cast<QWidget*>(watched), &QWidget::close);
        }
        return false;
    }
};

struct Sample {
    double ms = 0;
    double peakMiB = 0;
    double beforeMiB = 0;
    QString note;
};

void sendKey(QWidget* to, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                    key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
    QCoreApplication::sendEvent(to, &release);
}

void clickAt(QWidget* to, const QPoint& at)
{
    const QPointF local(at), global(to->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(to, &press);
    QCoreApplication::sendEvent(to, &release);
}

class Bench {
public:
    explicit Bench(std::shared_ptr<ChosenFile> chooser) : m_chooser(std::move(chooser)) {}

    // One pass over every step on a fresh window; figures by step name.
    std::map<std::string, Sample> run(const QString& update1k, const QString& update100k)
    {
        std::map<std::string, Sample> out;
        QElapsedTimer clock;
        PaintCounter painted;
        mainwindow::MDI* mdi = nullptr;
        QTreeView* list = nullptr;
        const auto step = [&](const char* name, const std::function<void()>& action, bool waitPaint = true) {
            Sample s;
            QCoreApplication::processEvents();
            s.beforeMiB = statusMiB("VmRSS:");
            resetPeak();
            const int before = painted.paints;
            clock.start();
            action();
            if (waitPaint) {
                QElapsedTimer limit;
                limit.start();
                while (painted.paints == before && limit.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            s.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            s.peakMiB = statusMiB("VmHWM:");
            out[name] = s;
            return &out[name];
        };

        // Start: the window built, its load step (connection check, every key, the column's width),
        // shown maximized, up to the list's first paint.
        step("start", [&] {
            mdi = new mainwindow::MDI();
            list = mdi->findChild<QTreeView*>(QStringLiteral("lstKeys"));
            list->viewport()->installEventFilter(&painted);
            mdi->MDIForm_Load();
            mdi->showMaximized();
        });
        out["start"].note = QStringLiteral("%1 keys listed").arg(mdi->keywordModel().count());
        mdi->pane(); // the pane loads after the window, as at start-up
        QCoreApplication::processEvents();

        auto* box = mdi->findChild<QLineEdit*>(QStringLiteral("txtKey"));
        auto* exact = mdi->findChild<QRadioButton*>(QStringLiteral("optExact"));
        auto* wildCard = mdi->findChild<QRadioButton*>(QStringLiteral("optWildCard"));
        auto* search = mdi->findChild<QPushButton*>(QStringLiteral("cmdSearch"));
        auto* display = mdi->findChild<QPushButton*>(QStringLiteral("cmdDisplay"));
        const auto count = [&] { return QStringLiteral("%1 keys listed").arg(mdi->keywordModel().count()); };

        exact->click();
        box->setText(QStringLiteral("moon"));
        step("exact", [&] { sendKey(box, Qt::Key_Return); });
        out["exact"].note = count();

        wildCard->click();
        box->setText(QStringLiteral("*house*"));
        step("wildcard", [&] { search->click(); });
        out["wildcard"].note = count();

        box->setText(QStringLiteral("m"));
        box->setCursorPosition(1);
        step("empty", [&] { sendKey(box, Qt::Key_Backspace); });
        out["empty"].note = count();

        list->setFocus();
        list->setCurrentIndex(mdi->keywordModel().index(0, 0));
        step("end", [&] { sendKey(list, Qt::Key_End); });
        out["end"].note = QStringLiteral("at row %1").arg(list->currentIndex().row() + 1);

        exact->click();
        const QRect last = list->visualRect(mdi->keywordModel().index(mdi->keywordModel().count() - 1, 0));
        // The list does not change, so there is no paint to wait for: the handler is the pause.
        step(
            "display",
            [&] {
                clickAt(list->viewport(), last.center());
                display->click();
            },
            false);
        out["display"].note = QStringLiteral("\"%1\"").arg(box->text());

        ProgressWatcher progress;
        progress.clock = &clock;
        qApp->installEventFilter(&progress);
        for (const auto& [name, file] :
             {std::pair{"merge1k", update1k}, std::pair{"merge100k", update100k}}) {
            m_chooser->next = file;
            progress.shownAtMs = -1;
            Sample* s = step(
                name, [&] { mdi->mnuUpdate_Click(); }, false);
            s->note = progress.shownAtMs < 0 ? QStringLiteral("no progress window: the merge failed")
                                             : QStringLiteral("%1 ms after the progress window")
                                                   .arg(s->ms - progress.shownAtMs, 0, 'f', 1);
            if (progress.shownAtMs >= 0)
                s->ms = progress.shownAtMs;
        }
        qApp->removeEventFilter(&progress);

        delete mdi;
        QCoreApplication::processEvents();
        // Give the freed heap back, so that the next pass starts from the same resident memory.
        malloc_trim(0);
        return out;
    }

private:
    std::shared_ptr<ChosenFile> m_chooser;
};

int argument(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool tool(const std::vector<std::string>& args, const std::string& report)
{
    std::vector<std::string> argv{ZORVIK_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    const ChildRun run = runChild(argv, report);
    if (run.status != 0)
        std::fprintf(stderr, "zorvik-dict %s failed\n", args.front().c_str());
    return run.status == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing");
    qputenv("ZORVIK_DB_PASSWORD", kPassword);
    QTemporaryDir folder;
    // The user's data folder, where a copy of a read-only dictionary would go, lies in the run's folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    browser::prepareWebEngine();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    const long rows = argument(args, QStringLiteral("--rows"), 1000000);
    const int repeat = std::max(1, argument(args, QStringLiteral("--repeat"), 5));

    const auto local = [&](const char* name) {
        return folder.filePath(QString::fromLatin1(name)).toStdString();
    };
    std::fprintf(stderr, "making a %ld-row dictionary and two updates...\n", rows);
    const auto [keyLength, linkLength] = writeDictionaryCsv(local("dictionary.csv"), rows);
    writeUpdateCsv(local("update1k.csv"), 1000, rows);
    writeUpdateCsv(local("update100k.csv"), 100000, rows);
    const std::string report = local("time.txt");
    if (!tool({"create", local("pristine.dll"), "--from", local("dictionary.csv")}, report) ||
        !tool({"create", local("update1k.dll"), "--from", local("update1k.csv")}, report) ||
        !tool({"create", local("update100k.dll"), "--from", local("update100k.csv")}, report))
        return 1;
    const QString pristine = QString::fromStdString(local("pristine.dll"));
    const QString path = QString::fromStdString(local("astrology.dll"));

    bench::configureDictionary(folder.path(), path, QString::fromLatin1(kPassword));
    auto chooser = std::make_shared<ChosenFile>();
    bench::installQuietDesktop(chooser);

    Bench bench(chooser);
    std::vector<double> exportMs, exportPeak;
    std::map<std::string, std::vector<double>> ms, peak, grew;
    std::map<std::string, QString> notes;
    for (int i = 0; i < repeat; ++i) {
        // Each pass starts from the same dictionary; the merges change it.
        QFile::remove(path);
        QFile::copy(pristine, path);
        const ChildRun exported = runChild({ZORVIK_TOOL, "export", path.toStdString()}, report);
        if (exported.status != 0) {
            std::fprintf(stderr, "export failed\n");
            return 1;
        }
        exportMs.push_back(exported.ms);
        exportPeak.push_back(exported.peakMiB);
        for (const auto& [name, s] : bench.run(QString::fromStdString(local("update1k.dll")),
                                               QString::fromStdString(local("update100k.dll")))) {
            ms[name].push_back(s.ms);
            peak[name].push_back(s.peakMiB);
            grew[name].push_back(s.peakMiB - s.beforeMiB);
            notes[name] = s.note;
        }
        std::fprintf(stderr, "pass %d of %d done\n", i + 1, repeat);
    }

    // A user notices a pause longer than goalMs. A step that reads the whole table should also take
    // no longer than goalRatio times the export, which reads it and writes every field out; 0 where
    // the step does not read the dictionary.
    struct Line {
        const char* name;
        const char* label;
        double goalMs;
        double goalRatio;
    };
    const Line lines[] = {
        {"start", "window start (load, sizing, first paint)", 3000, 1.0},
        {"exact", "Exact \"moon\", Enter", 1000, 1.0},
        {"wildcard", "WildCard \"*house*\", Search button", 1000, 1.0},
        {"empty", "box emptied (list refilled)", 1000, 1.0},
        {"end", "End key (scroll to the last key)", 100, 0},
        {"display", "click the last key, Display", 1000, 1.0},
        {"merge1k", "File > Update, 1,000 rows", 2000, 1.5},
        {"merge100k", "File > Update, 100,000 rows", 3000, 2.5},
    };

    const double yard = median(exportMs);
    std::printf(
        "scale benchmark: %ld rows (mean key %.0f, link %.0f characters), file %.1f MiB, median of %d "
        "passes [best]\n",
        rows, keyLength, linkLength, static_cast<double>(QFile(pristine).size()) / 1048576.0, repeat);
    std::printf("  %-40s %9.1f ms [%8.1f]                          peak %6.1f MiB\n",
                "zorvik-dict export (the yardstick)", yard,
                *std::min_element(exportMs.begin(), exportMs.end()), median(exportPeak));
    std::printf("  %-40s %12s %10s %6s  %-19s %-10s %s\n", "step", "time", "[best]", "ratio", "goal",
                "verdict", "peak memory (growth)");
    for (const Line& line : lines) {
        const std::vector<double>& runs = ms[line.name];
        const double t = median(runs);
        const double ratio = t / yard;
        char goal[64];
        if (line.goalRatio > 0)
            std::snprintf(goal, sizeof goal, "%.0f ms, %.1fx", line.goalMs, line.goalRatio);
        else
            std::snprintf(goal, sizeof goal, "%.0f ms", line.goalMs);
        const char* verdict = t > line.goalMs                                ? "STALL"
                              : line.goalRatio > 0 && ratio > line.goalRatio ? "MISSED"
                                                                             : "met";
        std::printf("  %-40s %9.1f ms [%8.1f] %5.2fx  %-19s %-10s %6.1f MiB (+%5.1f)  %s\n", line.label, t,
                    *std::min_element(runs.begin(), runs.end()), ratio, goal, verdict,
                    median(peak[line.name]), median(grew[line.name]), qPrintable(notes[line.name]));
    }
    // The first pass runs in a process as fresh as a user's; later passes start from what the
    // windows before them left in the heap and in Qt WebEngine, so they are shown beside it.
    double first = 0;
    double highest = 0;
    for (const auto& [name, runs] : peak) {
        first = std::max(first, runs.front());
        highest = std::max(highest, *std::max_element(runs.begin(), runs.end()));
    }
    constexpr double kPeakGoalMiB = 200;
    std::printf(
        "  the window's peak resident memory: %.1f MiB in the first pass (goal: at most %.0f MiB; %s), "
        "%.1f MiB at most over %d passes in one process\n",
        first, kPeakGoalMiB, first <= kPeakGoalMiB ? "met" : "MISSED", highest, repeat);
    return 0;
}
