// travik_tools_screenshot: pictures of the six tool dialogs, each with a
// synthetic map open and in a state a user would see, taken under Qt's
// offscreen platform.
//
//     build/dev/tests/travik_tools_screenshot docs
//
// writes map-info.png, hex-float-converter.png, reflexive-calculator.png,
// string-index-editor.png, export.png and options.png into the folder.
#include "map/MapState.h"
#include "platform/Controls.h"
#include "platform/Presenter.h"
#include "platform/qt/DialogWindow.h"
#include "platform/qt/QtPresenter.h"
#include "res/ResourceIds.h"
#include "tests/qt/screenshot/ScreenshotSupport.h"
#include "tests/support/MapBuilder.h"
#include "tools/ExportDialog.h"
#include "tools/HaloMapInfo.h"
#include "tools/HexFloatDialog.h"
#include "tools/OptionsDialog.h"
#include "tools/ReflexiveConverterDialog.h"
#include "tools/StringIndexDialog.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using travik::test::MapBuilder;

// Builds the map every picture shows: four bitmap tags, a scenario and two object tags, each given
// a fixed meta size.
MapBuilder ScreenshotMap()
{
    // Passed as both class arguments of the bitm and scnr tags, where the weap and vehi tags name
    // two classes instead.
    const std::string none = "\xFF\xFF\xFF\xFF";
    MapBuilder map = MapBuilder::Xbox();
    map.MapName("bloodgulch").Magic(0x803A0000);
    for (const char* name : {"levels\\test\\bloodgulch\\bitmaps\\cliffs", "levels\\test\\bloodgulch\\bitmaps\\grass",
                             "sky\\sky_timberland\\bitmaps\\clouds", "weapons\\assault rifle\\bitmaps\\ar"})
        map.AddTag("bitm", name, none, none).MetaSize(64);
    map.AddTag("scnr", "levels\\test\\bloodgulch\\bloodgulch", none, none).MetaSize(256);
    map.AddTag("weap", "weapons\\assault rifle\\assault rifle", "item", "obje").MetaSize(96);
    map.AddTag("vehi", "vehicles\\warthog\\mp_warthog", "unit", "obje").MetaSize(96);
    return map;
}

// Types into an edit control as a user would; an id that is missing or not a CEdit is ignored, so
// a wrong id gives an unchanged picture rather than a crash.
void Type(CDialog& dialog, int id, const char* text)
{
    if (auto* edit = dynamic_cast<CEdit*>(dialog.GetDlgItem(id))) edit->UserType(text);
}

// Clicks a button as a user would; nothing happens when the id is not a CButton.
void Click(CDialog& dialog, int id)
{
    if (auto* button = dynamic_cast<CButton*>(dialog.GetDlgItem(id))) button->UserClick();
}

// Runs the dialog, lets the user's actions happen, and saves the window.
bool Picture(qtpresenter::QtPresenter& presenter, CDialog& dialog, const std::function<void(CDialog&)>& act,
             const std::filesystem::path& file)
{
    // Stays false unless the PNG save succeeds, so a failed grab or write shows up in main's ok.
    bool saved = false;
    // stage 0 means act has not run yet; after that, stage counts timer turns; ticks bounds the
    // wait for the window.
    int stage = 0, ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // At 10 ms a tick, 1000 ticks is about ten seconds; a dialog that never becomes visible
        // ends the process with status 1 instead of leaving DoModal blocked.
        if (++ticks > 1000) {
            std::fprintf(stderr, "travik_tools_screenshot: %s did not open\n", file.string().c_str());
            std::_Exit(1);
        }
        qtpresenter::DialogWindow* window = presenter.WindowOf(dialog);
        // Until the presenter has a visible window for this dialog, a turn does nothing.
        if (window == nullptr || !window->isVisible()) return;
        if (stage == 0) {
            act(dialog);
            stage = 1;
        } else if (++stage > 3) { // a few turns for the widgets to follow the models
            QCoreApplication::processEvents();
            saved = window->grab().save(QString::fromStdString(file.string()), "PNG");
            // Ending the dialog lets DoModal return; stopping the timer keeps the lambda, which
            // captures this function's locals, from firing again.
            dialog.EndDialog(IDCANCEL);
            timer.stop();
        }
    });
    timer.start(10);
    // Blocks in the dialog's event loop, which is what delivers the timer's turns.
    dialog.DoModal();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    // Made absolute against the current directory at start; with no argument the pictures go into
    // that directory.
    const std::filesystem::path folder = std::filesystem::absolute(argc > 1 ? argv[1] : ".");
    travik::screenshot::Session session("travik_tools_screenshot");
    if (!session.Ready()) return 1;
    if (!g_LogFile.Open("Log.txt", CFileStream::kLogFile)) return 1;
    // Writes the synthetic map as bloodgulch.map and loads it, so every dialog below opens with
    // it.
    travik::test::OpenBuiltMap(ScreenshotMap(), "bloodgulch.map");
    travik::test::LoadOpenMap(nullptr);

    qtpresenter::QtPresenter presenter;
    // All dialogs below run under this presenter; it is unset before the presenter goes out of
    // scope.
    SetPresenter(&presenter);
    bool ok = true;
    {
        CHaloMapInfo dlg;
        // Map info and Export take no input and are pictured as they open.
        ok &= Picture(presenter, dlg, [](CDialog&) {}, folder / "map-info.png");
    }
    {
        CHexFloatDialog dlg;
        ok &= Picture(presenter, dlg, [](CDialog& d) {
            Type(d, IDC_HEXFLOAT_DECIMAL, "0.5");
            Click(d, IDC_HEXFLOAT_TO_HEX);
        }, folder / "hex-float-converter.png");
    }
    {
        CReflexiveConverterDialog dlg;
        ok &= Picture(presenter, dlg, [](CDialog& d) {
            Type(d, IDC_REFLEXIVE_OFFSET, "1234");
            Click(d, IDC_REFLEXIVE_TO_REFLEXIVE);
        }, folder / "reflexive-calculator.png");
    }
    {
        CStringIndexDialog dlg;
        ok &= Picture(presenter, dlg, [](CDialog& d) {
            Type(d, IDC_STRINGINDEX_END, "120");
            Click(d, IDC_STRINGINDEX_LOAD);
        }, folder / "string-index-editor.png");
    }
    {
        CExportDialog dlg;
        ok &= Picture(presenter, dlg, [](CDialog&) {}, folder / "export.png");
    }
    {
        COptionsDialog dlg;
        // Set before DoModal, so the dialog opens showing these colours.
        dlg.m_strTreeColor = "4080ff";
        dlg.m_strListColor = "c0c0c0";
        ok &= Picture(presenter, dlg, [](CDialog&) {}, folder / "options.png");
    }
    SetPresenter(nullptr);
    // The pictures are made: only read from the map, the log is scratch.
    (void)g_MapFile.Close();
    (void)g_LogFile.Close();

    // ok is false if any picture failed to save; the session turns that into the exit status.
    return session.Finish(ok, folder);
}
