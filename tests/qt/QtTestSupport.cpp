/*
 * Shared Qt harness for the window tests: one QApplication for the whole process, and a fixture
 * that makes a new QtPresenter the active presenter for each test. UserScript plays a list of
 * steps from a 5 ms timer while the code under test blocks in DoModal or AfxWinMain. Each step is
 * retried until it returns true or its time limit passes. After a timeout, GiveUp closes one modal
 * window per tick until none is left, which lets the blocking call return. The free helpers find
 * the innermost dialog by caption, walk menu bars, and press keys, click items and type text as
 * real input events.
 */
#include "tests/qt/QtTestSupport.h"

#include "map/MapState.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTest>

#include <clocale>
#include <filesystem>

namespace travik::test {

// argc and argv are static because QApplication keeps references to them for its whole life. The
// lambda runs only on the first call, so later calls return the same application.
QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "travik_qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        // The offscreen platform's own screen (800 by 600) is smaller than
        // any desktop the editor is used on: the tests get a desktop's.
        if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
            qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=" TRAVIK_TEST_SCREEN_CONFIG));
        // Without one, Qt makes a runtime folder in the temporary folder and
        // leaves it there: the tests bring one that goes when they end.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const std::filesystem::path runtime = MakeProcessFolder("travik-runtime");
            if (!runtime.empty()) qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        }
        auto* app = new QApplication(argc, argv);
        // Every test draws with Fusion, whatever the platform's default style.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        std::setlocale(LC_NUMERIC, "C"); // as the program does after Qt's start
        return app;
    }();
    return *application;
}

// The base SetUp runs first, and the application must exist before a QtPresenter is made. The
// ScopedPresenter then makes that presenter the active one for the test.
void QtPresenterTest::SetUp()
{
    WorkDirTest::SetUp();
    TestApplication();
    m_presenter = std::make_unique<qtpresenter::QtPresenter>();
    m_active = std::make_unique<headless::ScopedPresenter>(*m_presenter);
}

// Releases in reverse order: the scope that refers to the presenter goes before the presenter
// itself.
void QtPresenterTest::TearDown()
{
    m_active.reset();
    m_presenter.reset();
    // Posted work of the windows just closed goes with them.
    QCoreApplication::processEvents();
    WorkDirTest::TearDown();
}

// The last of the presenter's open windows, or nullptr when none is open.
qtpresenter::DialogWindow* QtPresenterTest::Innermost() const
{
    std::vector<qtpresenter::DialogWindow*> windows = m_presenter->OpenWindows();
    return windows.empty() ? nullptr : windows.back();
}

// Each tick of the 5 ms timer calls Poll. timeLimitMs is the time allowed to each step, not to the
// whole script.
UserScript::UserScript(int timeLimitMs) : m_timeLimitMs(timeLimitMs)
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
}

UserScript::~UserScript() = default;

// Steps run in the order they are added. Returning *this lets calls be chained.
UserScript& UserScript::Then(std::string what, Step step)
{
    m_steps.emplace_back(std::move(what), std::move(step));
    return *this;
}

void UserScript::Start() { m_timer.start(); }

// Messages are joined with "; ", so every failure shows up in Failure().
void UserScript::Fail(const std::string& what)
{
    if (!m_failure.empty()) m_failure += "; ";
    m_failure += what;
}

// Each tick adds the interval to the elapsed time. A step that returns true advances the script
// and resets the clock. With a 1000 ms limit, a step that keeps returning false is given up on the
// 201st tick, when the count reaches 1005.
void UserScript::Poll()
{
    // Once the script is giving up, each tick closes one more modal window instead of running
    // steps.
    if (m_givingUp) {
        GiveUp();
        return;
    }
    m_elapsedMs += m_timer.interval();
    if (m_next < m_steps.size()) {
        if (m_steps[m_next].second()) {
            ++m_next;
            m_elapsedMs = 0;
        } else if (m_elapsedMs > m_timeLimitMs) {
            Fail("never got to: " + m_steps[m_next].first);
            m_givingUp = true;
        }
    }
    // The timer stops once every step is done. While giving up it keeps running until GiveUp finds
    // no modal widget.
    if (m_next == m_steps.size() && !m_givingUp) m_timer.stop();
}

// A presenter window is ended through its dialog's EndDialog(IDCANCEL), so that dialog's DoModal
// returns IDCANCEL. A plain QDialog such as the file chooser is rejected. A modal widget of any
// other kind is left alone, and the timer keeps ticking.
void UserScript::GiveUp()
{
    // Close whatever is modal, innermost first, until nothing is.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* window = dynamic_cast<qtpresenter::DialogWindow*>(modal)) {
        window->Dialog().EndDialog(IDCANCEL);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else if (modal == nullptr) {
        m_timer.stop();
    }
}

// Returns nullptr unless the last open window is innermost according to the presenter, is visible,
// and has exactly this title read as Latin-1.
qtpresenter::DialogWindow* InnermostDialog(qtpresenter::QtPresenter& presenter, const char* caption)
{
    std::vector<qtpresenter::DialogWindow*> windows = presenter.OpenWindows();
    if (windows.empty() || !presenter.IsInnermost(windows.back())) return nullptr;
    qtpresenter::DialogWindow* window = windows.back();
    if (!window->isVisible() || window->windowTitle() != QString::fromLatin1(caption)) return nullptr;
    return window;
}

// Matches each level's text exactly, & markers included; when two actions share a text, the last
// one wins. A missing or disabled item, or an intermediate item without a submenu, stops the walk
// with false. Only the final item is triggered.
bool ChooseMenu(qtpresenter::DialogWindow& window, const std::vector<QString>& path)
{
    QMenuBar* bar = window.MenuBar();
    if (bar == nullptr || path.empty()) return false;
    QList<QAction*> actions = bar->actions();
    for (size_t level = 0; level < path.size(); ++level) {
        QAction* found = nullptr;
        for (QAction* action : actions)
            if (action->text() == path[level]) found = action;
        if (found == nullptr || !found->isEnabled()) return false;
        if (level + 1 == path.size()) {
            found->trigger();
            return true;
        }
        if (found->menu() == nullptr) return false;
        actions = found->menu()->actions();
    }
    return false;
}

void PressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers)
{
    // The key goes to the window's focused child when there is one, as real keyboard input would.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// Scrolls first so the item has an on-screen rectangle. An empty rectangle returns false, so a
// polling step simply tries again.
bool ClickItem(QAbstractItemView& view, const QModelIndex& index)
{
    if (!index.isValid()) return false;
    view.scrollTo(index);
    QRect place = view.visualRect(index);
    if (place.isEmpty()) return false;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    return true;
}

// ASCII characters go through QTest::keyClicks. Any other character is sent as a press and a
// release whose key code is its uppercase code point and whose text is the character itself.
void TypeText(QWidget& widget, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(&widget, QString(c));
            continue;
        }
        // Keys beyond ASCII, as a keyboard with them sends them.
        int key = c.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
        QApplication::sendEvent(&widget, &release);
    }
}

} // namespace travik::test
