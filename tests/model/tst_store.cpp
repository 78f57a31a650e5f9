#include "model/store.h"
#include "support/file_factory.h"
#include "support/temp_home.h"
#include "support/tmpfs_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using FileFactory::contents;
using FileFactory::mode;

PlanItem planItem(qint64 id, const QString& path)
{
    PlanItem item;
    item.id = id;
    item.src = QUrl::fromLocalFile(path);
    item.destFolder = u"Personal"_s;
    item.category = Category::personal;
    item.confidence = Confidence::high;
    item.reason = u"a receipt"_s;
    item.kind = FileKind::pdf;
    item.size = 1234;
    item.approved = true;
    return item;
}

// Caps the size of any file this process writes, so writes fail the way they do on a full disk.
class FullDisk
{
public:
    explicit FullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {bytes, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
};

UserRule rule(const QString& name, const QString& to)
{
    UserRule made;
    made.id = UserRule::newId();
    made.name = name;
    made.to = to;
    return made;
}

QJsonArray rulesJson(int count)
{
    QJsonArray rules;
    for (int i = 0; i < count; ++i)
        rules.append(rule(u"*.ext%1"_s.arg(i), u"Library/Kind %1"_s.arg(i)).toJson());
    return rules;
}

// Loads the rules on a thread of its own, so that a read that blocks fails the test instead of
// hanging it.
std::optional<Store::RulesRead> loadRulesWithin(std::chrono::seconds limit)
{
    auto done = std::make_shared<std::promise<Store::RulesRead>>();
    std::future<Store::RulesRead> read = done->get_future();
    std::thread([done] { done->set_value(Store::loadRules()); }).detach();
    if (read.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return read.get();
}

// Every file in the support folder but the lock, with what it holds or where it links to.
QMap<QString, QByteArray> supportFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (info.fileName() == u"plan.lock")
            continue;
        files.insert(info.fileName(),
                     info.isSymLink()    ? "-> " + QFile::encodeName(info.symLinkTarget())
                         : info.isFile() ? contents(info.filePath())
                                         : QByteArray("<not a file>"));
    }
    return files;
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The support folder is made on first use and private; so is the key inside it.
    void keyRoundTripsAndStaysPrivate()
    {
        TempHome home;
        const QString config = home.supportDir() + u"/config.json"_s;
        QVERIFY(!QFileInfo::exists(home.supportDir()));
        QCOMPARE(Store::loadKey(), std::nullopt);
        QCOMPARE(Store::dir(), home.supportDir());
        QCOMPARE(mode(home.supportDir()), 0700);
        QVERIFY(QFileInfo(Store::logsDir()).isDir());

        // An existing world-readable file must not lend its permissions to the new one.
        home.writeFile(u".local/share/Brindlow/config.json"_s, R"({"apiKey":"old"})");
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        const QString key = u"sk-ant-\"quoted\"\\slash/é"_s;
        Store::saveKey(key);
        QCOMPARE(Store::loadKey(), key);
        QCOMPARE(mode(config), 0600);
        QCOMPARE(contents(config), QJsonDocument(QJsonObject {{"apiKey"_L1, key}}).toJson(QJsonDocument::Compact));
        QCOMPARE(QDir(home.supportDir()).entryList(QDir::Files | QDir::Hidden), QStringList {u"config.json"_s});

        const QList<QByteArray> refused {
            R"({"apiKey": 5})", R"({"apiKey": "k", "org": 1})", R"({"key": "k"})", R"(["k"])", R"({"apiKey": "k")", ""};
        for (const QByteArray& content : refused) {
            home.writeFile(u".local/share/Brindlow/config.json"_s, content);
            QVERIFY2(!Store::loadKey(), content.constData());
        }
        home.writeFile(u".local/share/Brindlow/config.json"_s, R"({"apiKey": "k", "note": "kept"})");
        QCOMPARE(Store::loadKey(), u"k"_s);
    }

    void keyFileIsNeverVisibleToOthers()
    {
        TempHome home;
        const QString folder = Store::dir();
        // With no umask protection every file is created world-readable unless its creator says otherwise.
        const mode_t oldMask = ::umask(0);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(watch >= 0);
        ::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);

        std::atomic<bool> stop = false;
        std::atomic<int> exposed = 0;
        std::atomic<int> seen = 0;
        std::thread watcher([&] {
            alignas(inotify_event) char buffer[4096];
            while (!stop) {
                pollfd fd {watch, POLLIN, 0};
                if (::poll(&fd, 1, 20) <= 0)
                    continue;
                const ssize_t got = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < got;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (event->len > 0) {
                        ++seen;
                        const int created = mode(folder + u'/' + QFile::decodeName(event->name));
                        if (created != -1 && (created & 077)) // a file renamed away meanwhile is not there
                            ++exposed;
                    }
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
        });
        for (int i = 0; i < 200; ++i)
            Store::saveKey(u"sk-ant-"_s + QString::number(i));
        QTest::qWait(100);
        stop = true;
        watcher.join();
        ::close(watch);
        ::umask(oldMask);

        QVERIFY(seen > 0);
        QCOMPARE(exposed.load(), 0);
        QCOMPARE(Store::loadKey(), u"sk-ant-199"_s);
    }

    void profileLoadsDefaultsAndNeverWritesBack()
    {
        TempHome home;
        const QString file = home.supportDir() + u"/profile.json"_s;
        QCOMPARE(Store::loadProfile(), Profile::defaults(home.path()));
        QVERIFY(!QFileInfo::exists(file));

        Profile profile = Profile::defaults(home.path());
        profile.onboarded = true;
        profile.projects.append(Project {QUuid::createUuid(), u"Quorrel"_s, u"qc"_s});
        profile.lastRun = QDateTime(QDate(2026, 3, 1), QTime(9, 0, 12), Qt::UTC);
        Store::saveProfile(profile);
        QCOMPARE(Store::loadProfile(), profile);
        QVERIFY2(contents(file).contains("\n    \"homeBase\": "), "profile.json is pretty-printed");
        QVERIFY(contents(file).contains("\"lastRun\": \"2026-03-01T09:00:12Z\""));

        // A profile lacking a required key is not the person's profile: start over with defaults.
        QJsonObject lacking = profile.toJson();
        lacking.remove("model"_L1);
        home.writeFile(u".local/share/Brindlow/profile.json"_s, QJsonDocument(lacking).toJson());
        const QDateTime before = QFileInfo(file).lastModified();
        QCOMPARE(Store::loadProfile(), Profile::defaults(home.path()));
        QCOMPARE(contents(file), QJsonDocument(lacking).toJson());
        QCOMPARE(QFileInfo(file).lastModified(), before);
    }

    void defaultFoldersCarryTheDesktopsNames_data()
    {
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("German") << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                              "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n")
                                << QStringList {u"Schreibtisch"_s, u"Downloads"_s, u"Dokumente"_s};
        QTest::newRow("nested French") << QByteArray(
            "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/Perso/Téléchargements\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n")
                                       << QStringList {u"Bureau"_s, u"Perso/Téléchargements"_s, u"Documents"_s};
        // xdg-user-dirs turns a folder off by pointing it at the home; a shared folder lies outside.
        QTest::newRow("home itself and outside")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"/srv/shared/docs\"\n")
            << QStringList {u"Desktop"_s, u"Downloads"_s, u"Documents"_s};
    }

    void defaultFoldersCarryTheDesktopsNames()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QStringList, folders);
        TempHome home;
        home.writeFile(u".config/user-dirs.dirs"_s, userDirs);
        const Profile profile = Profile::defaults(home.path());
        QCOMPARE(profile.scanFolders, folders);
        QCOMPARE(profile.homeBase, home.path() + u'/' + folders.last());
        // Another person's home gets the English names: the desktop's are known only for ours.
        QCOMPARE(Profile::defaults(u"/home/ann"_s).scanFolders,
                 (QStringList {u"Desktop"_s, u"Downloads"_s, u"Documents"_s}));
    }

    void homeBaseOutsideTheHomeIsCorrected_data()
    {
        QTest::addColumn<QString>("homeBase"); // "~" stands for the temporary home
        QTest::addColumn<bool>("kept");
        QTest::newRow("inside") << u"~/Work/Sorted"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("relative") << u"Documents"_s << false;
        QTest::newRow("elsewhere") << u"/tmp/sorted"_s << false;
        QTest::newRow("the home itself") << u"~/"_s << false;
        QTest::newRow("climbs out") << u"~/Documents/../../x"_s << false;
        QTest::newRow("a sibling home") << u"~-other/Documents"_s << false;
        QTest::newRow("a file") << u"~/notes.txt"_s << false;
    }

    void homeBaseOutsideTheHomeIsCorrected()
    {
        QFETCH(QString, homeBase);
        QFETCH(bool, kept);
        TempHome home;
        home.writeFile(u"notes.txt"_s, "a file, not a folder");
        Profile profile = Profile::defaults(home.path());
        profile.onboarded = true;
        profile.homeBase = homeBase.replace(u'~', home.path());
        Store::saveProfile(profile);
        const Profile loaded = Store::loadProfile();
        QCOMPARE(loaded.homeBase, kept ? homeBase : home.path() + u"/Documents"_s);
        QVERIFY(loaded.onboarded);
    }

    void planLessonsAndNotes()
    {
        TempHome home;
        const QList<PlanItem> plan {planItem(0, u"/home/ann/Downloads/receipt 1.pdf"_s),
                                    planItem(1, u"/home/ann/Desktop/Scan #2?.pdf"_s)};
        Store::savePlan(plan);
        QCOMPARE(Store::loadPlan(), plan);
        QVERIFY(!contents(home.supportDir() + u"/pending-plan.json"_s).contains('\n'));
        // Words nobody here knows, from an import file or an older version, come back unchanged.
        const QString planFile = home.supportDir() + u"/pending-plan.json"_s;
        const QByteArray invented
            = contents(planFile).replace("\"personal\"", "\"Personal photos\"").replace("\"high\"", "\"sure-ish\"");
        home.writeFile(u".local/share/Brindlow/pending-plan.json"_s, invented);
        Store::savePlan(Store::loadPlan());
        QCOMPARE(contents(planFile), invented);
        Store::savePlan({});
        QCOMPARE(contents(planFile), QByteArray("[]"));
        QCOMPARE(Store::loadPlan(), QList<PlanItem>());

        for (int i = 0; i < Store::kMaxLessons + 1; ++i)
            Store::addLesson({u"file %1.pdf"_s.arg(i), u"a receipt"_s, u"Personal/Receipts"_s});
        QList<Lesson> lessons = Store::loadLessons();
        QCOMPARE(lessons.size(), 200);
        QCOMPARE(lessons.first().name, u"file 1.pdf"_s);
        QCOMPARE(lessons.last().name, u"file 200.pdf"_s);

        Store::addLesson({u"file 5.pdf"_s, u"card art"_s, u"Projects/Quorrel"_s});
        lessons = Store::loadLessons();
        QCOMPARE(lessons.size(), 200);
        QCOMPARE(lessons.last(), (Lesson {u"file 5.pdf"_s, u"card art"_s, u"Projects/Quorrel"_s}));
        QCOMPARE(
            std::count_if(lessons.cbegin(), lessons.cend(), [](const Lesson& l) { return l.name == u"file 5.pdf"; }),
            1);
        // Names differing only in case are different files.
        Store::addLesson({u"FILE 5.pdf"_s, u"x"_s, u"Archive"_s});
        QCOMPARE(Store::loadLessons().size(), 200);
        QCOMPARE(Store::loadLessons().at(198).name, u"file 5.pdf"_s);

        home.writeFile(u".local/share/Brindlow/project-notes.json"_s, R"({"Quorrel": "old", "KSTL": "drinks"})");
        Store::saveNotes({{u"Quorrel"_s, u"card art"_s}});
        QCOMPARE(Store::loadNotes(),
                 (QMap<QString, QString> {{u"Quorrel"_s, u"card art"_s}, {u"KSTL"_s, u"drinks"_s}}));
        Store::saveNotes({});
        QCOMPARE(Store::loadNotes().size(), 2);
    }

    void damagedFilesLoadAsDefaultsAndStayUntouched()
    {
        TempHome home;
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        const QList<QByteArray> hostile {
            "",
            "{",
            "[{\"id\": 1, \"src\": ",
            "null",
            "42",
            "\"text\"",
            "{}",
            "[]",
            "[1, 2, 3]",
            "[{}]",
            "{\"a\": {\"b\": 1}}",
            "\xff\xfe{\x00}",
            "[\"\xc3\x28\"]",
            deep,
            QByteArray("[") + QByteArray(3000000, ' ') + "null]",
        };
        const QStringList files {
            u"profile.json"_s, u"config.json"_s, u"pending-plan.json"_s, u"lessons.json"_s, u"project-notes.json"_s};
        for (const QByteArray& content : hostile) {
            for (const QString& name : files)
                home.writeFile(u".local/share/Brindlow/"_s + name, content);
            const QByteArray label = content.left(20).toHex();
            QVERIFY2(Store::loadProfile() == Profile::defaults(home.path()), label);
            QVERIFY2(!Store::loadKey(), label);
            QVERIFY2(Store::loadPlan().isEmpty(), label);
            QVERIFY2(Store::loadLessons().isEmpty(), label);
            QVERIFY2(Store::loadNotes().isEmpty(), label);
            for (const QString& name : files)
                QVERIFY2(contents(home.supportDir() + u'/' + name) == content, qPrintable(name));
        }

        // One bad item spoils the whole plan rather than leaving a plan with holes.
        QJsonArray plan {planItem(0, u"/a"_s).toJson(), planItem(1, u"/b"_s).toJson()};
        QJsonObject bad = plan[1].toObject();
        bad.insert("kind"_L1, u"spaceship"_s);
        plan[1] = bad;
        home.writeFile(u".local/share/Brindlow/pending-plan.json"_s, QJsonDocument(plan).toJson());
        QVERIFY(Store::loadPlan().isEmpty());

        // A pipe would hang a plain read until someone writes to it.
        const QString folder = Store::dir();
        for (const QString& name : files)
            QFile::remove(folder + u'/' + name);
        QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/profile.json"_s).constData(), 0600), 0);
        QVERIFY(QDir(folder).mkdir(u"pending-plan.json"_s));
        QVERIFY(QFile::link(u"/nonexistent/target"_s, folder + u"/lessons.json"_s));
        QCOMPARE(Store::loadProfile(), Profile::defaults(home.path()));
        QVERIFY(Store::loadPlan().isEmpty());
        QVERIFY(Store::loadLessons().isEmpty());
    }

    void failedWritesKeepWhatWasStored()
    {
        TempHome home;
        Profile profile = Profile::defaults(home.path());
        profile.onboarded = true;
        Store::saveProfile(profile);
        Store::saveKey(u"sk-ant-kept"_s);
        Store::savePlan({planItem(3, u"/home/ann/a.pdf"_s)});
        Store::addLesson({u"a.pdf"_s, u"receipt"_s, u"Personal"_s});
        Store::saveNotes({{u"Quorrel"_s, u"card art"_s}});
        const QStringList before = QDir(home.supportDir()).entryList(QDir::Files | QDir::Hidden);

        {
            const FullDisk full(16);
            Profile changed = profile;
            changed.model = u"claude-opus-5"_s;
            // Each says why, so the person can be told.
            QCOMPARE(Store::saveProfile(changed), EFBIG);
            QCOMPARE(Store::saveKey(u"sk-ant-a-much-longer-replacement-key"_s), EFBIG);
            QCOMPARE(Store::savePlan({planItem(4, u"/home/ann/b.pdf"_s), planItem(5, u"/home/ann/c.pdf"_s)}), EFBIG);
            QCOMPARE(Store::addLesson({u"b.pdf"_s, u"receipt"_s, u"Personal"_s}), EFBIG);
            QCOMPARE(Store::saveNotes({{u"KSTL"_s, u"drinks and cans"_s}}), EFBIG);
        }

        QCOMPARE(Store::loadProfile(), profile);
        QCOMPARE(Store::loadKey(), u"sk-ant-kept"_s);
        QCOMPARE(Store::loadPlan(), QList<PlanItem> {planItem(3, u"/home/ann/a.pdf"_s)});
        QCOMPARE(Store::loadLessons().size(), 1);
        QCOMPARE(Store::loadNotes(), (QMap<QString, QString> {{u"Quorrel"_s, u"card art"_s}}));
        // No half-written temporary files are left behind.
        QCOMPARE(QDir(home.supportDir()).entryList(QDir::Files | QDir::Hidden), before);
    }

    void rulesRoundTripInTheirOrder()
    {
        TempHome home;
        QCOMPARE(Store::loadRules().rules, QList<UserRule>());
        QVERIFY(!Store::loadRules().keptAside);
        QVERIFY(!QFileInfo::exists(Store::rulesPath()));

        UserRule leave;
        leave.id = u"keep"_s;
        leave.name = u"keep"_s;
        leave.folder = u"Downloads"_s;
        leave.action = UserRule::Action::leaveAlone;
        UserRule junk;
        junk.id = u"big"_s;
        junk.kind = FileKind::installer;
        junk.site = u"example.com"_s;
        junk.minSize = 0;
        junk.maxSize = 5'000'000'000;
        junk.action = UserRule::Action::junk;
        const QList<UserRule> stated {rule(u"*.torrent"_s, u"Library/Torrents"_s), leave, junk};

        Store::RulesRead now;
        QCOMPARE(Store::updateRules([&](QList<UserRule>& rules) { rules = stated; }, &now), std::nullopt);
        QCOMPARE(now.rules, stated);
        QCOMPARE(Store::loadRules().rules, stated);
        QCOMPARE(mode(Store::rulesPath()), 0600);

        // A change applies to what the file holds now, not to what the caller last saw.
        Store::updateRules([](QList<UserRule>& rules) { rules.move(2, 0); });
        Store::updateRules([](QList<UserRule>& rules) { rules.removeAt(1); });
        QCOMPARE(Store::loadRules().rules, (QList<UserRule> {junk, leave}));
        QCOMPARE(supportFiles(home.supportDir()).keys(), QStringList {u"rules.json"_s});
    }

    // Each stands for a rules file that is not one: it is moved aside once, under a name that
    // says so and with what it held, and reads as no rules.
    void damagedRulesFilesAreKeptAsideOnce_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("special"); // what lies there instead of a file, if anything

        QJsonObject badSize = rule(u"*.pdf"_s, u"Work Admin"_s).toJson();
        badSize.insert("minSize"_L1, -5);
        QJsonObject badAction = rule(u"*.pdf"_s, u"Work Admin"_s).toJson();
        badAction.insert("action"_L1, u"shred"_s);
        QJsonObject badKind = rule(u"*.pdf"_s, u"Work Admin"_s).toJson();
        badKind.insert("kind"_L1, u"spaceship"_s);
        QJsonObject noId = rule(u"*.pdf"_s, u"Work Admin"_s).toJson();
        noId.remove("id"_L1);
        const auto listOf = [](const QJsonObject& bad) {
            QJsonArray rules = rulesJson(3);
            rules.insert(1, bad);
            return QJsonDocument(rules).toJson();
        };
        QJsonArray huge {rule(u"*.pdf"_s, u"Work Admin"_s).toJson()};
        huge.append(rule(QString(Store::kMaxRulesFileBytes, u'a'), u"Work Admin"_s).toJson());

        QTest::newRow("corrupt JSON") << QByteArray(R"([{"id": "a", "action": )") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("an object") << QJsonDocument(rule(u"*.pdf"_s, u"X"_s).toJson()).toJson() << QString();
        QTest::newRow("a negative size") << listOf(badSize) << QString();
        QTest::newRow("an unknown action") << listOf(badAction) << QString();
        QTest::newRow("an unknown kind") << listOf(badKind) << QString();
        QTest::newRow("no id") << listOf(noId) << QString();
        QTest::newRow("2,000 rules") << QJsonDocument(rulesJson(2000)).toJson() << QString();
        QTest::newRow("501 rules") << QJsonDocument(rulesJson(UserRule::kMaxRules + 1)).toJson() << QString();
        QTest::newRow("over 1 MiB") << QJsonDocument(huge).toJson(QJsonDocument::Compact) << QString();
        QTest::newRow("a FIFO") << QByteArray() << u"fifo"_s;
        QTest::newRow("a link to /dev/zero") << QByteArray() << u"/dev/zero"_s;
        QTest::newRow("a dangling link") << QByteArray() << u"/nonexistent/rules.json"_s;
        QTest::newRow("a folder") << QByteArray() << u"folder"_s;
    }

    void damagedRulesFilesAreKeptAsideOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, special);
        TempHome home;
        const QString path = Store::rulesPath();
        if (special.isEmpty())
            home.writeFile(u".local/share/Brindlow/rules.json"_s, content);
        else if (special == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (special == u"folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(special, path));
        const QByteArray held = supportFiles(home.supportDir()).value(u"rules.json"_s);

        const std::optional<Store::RulesRead> first = loadRulesWithin(std::chrono::seconds(10));
        QVERIFY2(first, "reading the rules file blocked");
        QCOMPARE(first->rules, QList<UserRule>());
        QVERIFY(first->keptAside);
        QVERIFY2(first->keptAside->startsWith(u"rules.broken-"_s) && first->keptAside->endsWith(u".json"_s),
                 qPrintable(*first->keptAside));
        // Nothing the person had is lost: it lies under the new name as it was.
        QCOMPARE(supportFiles(home.supportDir()), (QMap<QString, QByteArray> {{*first->keptAside, held}}));

        const std::optional<Store::RulesRead> second = loadRulesWithin(std::chrono::seconds(10));
        QVERIFY(second);
        QCOMPARE(second->rules, QList<UserRule>());
        QCOMPARE(second->keptAside, std::nullopt);
        QCOMPARE(supportFiles(home.supportDir()).size(), 1);
    }

    void rulesAtTheLimitsAreRead()
    {
        TempHome home;
        const QJsonArray full = rulesJson(UserRule::kMaxRules);
        home.writeFile(u".local/share/Brindlow/rules.json"_s, QJsonDocument(full).toJson());
        const Store::RulesRead read = Store::loadRules();
        QCOMPARE(read.rules.size(), UserRule::kMaxRules);
        QCOMPARE(read.rules.last().to, u"Library/Kind 499"_s);
        QVERIFY(!read.keptAside);

        // Members a newer version adds are no reason to throw the person's rules away.
        QJsonObject newer = rule(u"*.pdf"_s, u"Work Admin"_s).toJson();
        newer.insert("colour"_L1, u"teal"_s);
        home.writeFile(u".local/share/Brindlow/rules.json"_s, QJsonDocument(QJsonArray {newer}).toJson());
        QCOMPARE(Store::loadRules().rules.size(), 1);
    }

    // A change made over a damaged file keeps the damaged file aside, and two damaged files in
    // the same second never share a name.
    void changesOverADamagedFileKeepItAside()
    {
        TempHome home;
        home.writeFile(u".local/share/Brindlow/rules.json"_s, "not rules 1");
        Store::RulesRead now;
        const UserRule added = rule(u"*.torrent"_s, u"Library/Torrents"_s);
        QCOMPARE(Store::updateRules([&](QList<UserRule>& rules) { rules.append(added); }, &now), std::nullopt);
        QCOMPARE(now.rules, QList<UserRule> {added});
        QVERIFY(now.keptAside);
        QCOMPARE(contents(home.supportDir() + u'/' + *now.keptAside), QByteArray("not rules 1"));

        home.writeFile(u".local/share/Brindlow/rules.json"_s, "not rules 2");
        const std::optional<QString> second = Store::loadRules().keptAside;
        home.writeFile(u".local/share/Brindlow/rules.json"_s, "not rules 3");
        const std::optional<QString> third = Store::loadRules().keptAside;
        QVERIFY(second && third);
        const QMap<QString, QByteArray> files = supportFiles(home.supportDir());
        QCOMPARE(files.size(), 3);
        QCOMPARE(files.value(*now.keptAside), QByteArray("not rules 1"));
        QCOMPARE(files.value(*second), QByteArray("not rules 2"));
        QCOMPARE(files.value(*third), QByteArray("not rules 3"));
    }

    void rulesOnAFullDiskKeepThePreviousFile()
    {
        if (!TmpfsMount::allowed())
            QSKIP("filling a disk needs a file system of the test's own");
        TempHome home;
        QVERIFY(QDir().mkpath(home.supportDir()));
        const TmpfsMount disk(home.supportDir(), false, "size=256k");
        QVERIFY(disk.isMounted());
        const QList<UserRule> stored {rule(u"*.torrent"_s, u"Library/Torrents"_s)};
        QCOMPARE(Store::updateRules([&](QList<UserRule>& rules) { rules = stored; }), std::nullopt);
        const QByteArray before = contents(Store::rulesPath());
        disk.fill();

        const Store::Failure failed = Store::updateRules([](QList<UserRule>& rules) {
            for (int i = 0; i < 200; ++i)
                rules.append(rule(u"*.ext%1"_s.arg(i), u"Library/Kind %1"_s.arg(i)));
        });
        QCOMPARE(failed, std::optional<int>(ENOSPC));
        QCOMPARE(contents(Store::rulesPath()), before);
        QCOMPARE(Store::loadRules().rules, stored);
        // No half-written temporary file is left to fill the disk further.
        QStringList left = supportFiles(home.supportDir()).keys();
        left.removeAll(u"filler"_s);
        QCOMPARE(left, QStringList {u"rules.json"_s});
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
