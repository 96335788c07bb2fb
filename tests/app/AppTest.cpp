// Start-up and the ordinary end of the program, the message box and the
// About box.
#include "app/AboutDlg.h"
#include "messagebox/MessageDialog.h"
#include "res/ResourceIds.h"
#include "tests/support/AppShellFixture.h"
#include "tests/support/MapBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace travik::test;

namespace {

using AppTest = ShellTest;

TEST_F(AppTest, StartUpShowsTheMainWindowAndStartsTheLogAfresh)
{
    // Old content is seeded so that the read inside Inspect can show whether start-up emptied the
    // log or appended to it.
    WriteFileBytes(PathOf("Log.txt"), "an old log");
    // The starting values are chosen to fail the checks after RunProgram if Inspect never runs:
    // colour starts at 1 but must end at 0, the icons start null, and logAtStart starts as "unset"
    // but must end empty.
    COLORREF colour = 1;
    HICON big = nullptr, small = nullptr;
    CMenu* menu = nullptr;
    std::string logAtStart = "unset";
    // The steps are queued before the program runs. RunProgram later shows the main dialog, the
    // presenter runs Inspect while the dialog is up, and then Escape ends the dialog.
    user.ExpectDialog("Project Travik")
        .Inspect([&](CDialog& d) {
            // The tree's background colour is read while the window exists and is checked against
            // 0 only after the run.
            colour = dynamic_cast<CTreeCtrl*>(d.GetDlgItem(IDC_TAG_TREE))->GetBkColor();
            big = d.GetIcon(TRUE);
            small = d.GetIcon(FALSE);
            menu = d.GetMenu();
            ASSERT_NE(menu, nullptr);
            // The menu bar holds exactly three top-level items. The third, at position 2, is
            // About, a plain command bound to ID_ABOUT rather than a popup.
            ASSERT_EQ(menu->GetMenuItemCount(), 3u);
            CString text;
            menu->GetMenuString(2, text, MF_BYPOSITION);
            EXPECT_EQ(text, "&About");
            EXPECT_EQ(menu->GetMenuItemID(2), ID_ABOUT);
            // FindCommand is used for ID_TOOLS_DIRECT_INJECT so the check passes whichever popup
            // holds that command.
            EXPECT_NE(menu->FindCommand(ID_TOOLS_DIRECT_INJECT), nullptr);
            // While the dialog is shown it is the application's main window. The check after the
            // run requires that pointer to be cleared once the window is gone.
            EXPECT_EQ(theApp.m_pMainWnd, &d);
            // The log is read while the window is still open, so the check sees only what start-up
            // left in it and nothing written at closing.
            logAtStart = ReadFileBytes(PathOf("Log.txt"));
        })
        .Escape();
    // A return of 0, with ExitCalled false, means the program ended by returning from its run
    // rather than by calling exit.
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(ExitCalled());
    // Problems() collects every difference between the queued steps and what the program showed.
    // An empty string means every step matched a window.
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(logAtStart, "");
    EXPECT_EQ(colour, 0u);
    // The big icon must be the main-frame resource, and the small icon must be the same handle.
    EXPECT_EQ(big, FindIconResource(IDR_MAINFRAME));
    EXPECT_EQ(small, big);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr) << "the main window pointer outlived the window";
}

// Enter, Esc and the close box end the program as the close box does; the
// open map is left to the end of the process, without a close entry.
TEST_F(AppTest, EndingTheMainWindowEndsTheProgram)
{
    using Ending = headless::DialogSteps& (headless::DialogSteps::*)();
    // An array of member-function pointers lets one loop body try Enter, Escape and the close box
    // in turn on the same queued steps.
    const Ending endings[] = {&headless::DialogSteps::Enter, &headless::DialogSteps::Escape,
                              &headless::DialogSteps::CloseBox};
    // The map file is written once, and each round opens it again through the menu.
    MapBuilder::Xbox().Write(PathOf("a.map"));
    for (Ending ending : endings) {
        // Each round gets a fresh presenter, so queued steps and problems from the previous round
        // do not carry over.
        headless::HeadlessPresenter player;
        headless::ScopedPresenter scoped(player);
        // The map left open by the previous round is closed first, so IsOpen at the end reflects
        // this round only.
        EXPECT_TRUE(g_MapFile.Close());
        // The menu step opens the file chooser, AnswerFile supplies "a.map" as the chosen file,
        // and the selected ending then closes the main window.
        auto& steps = player.ExpectDialog().Menu(ID_FILE_OPEN_MAPFILE);
        player.AnswerFile("a.map");
        (steps.*ending)();
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_EQ(player.Problems(), "");
        // The map stays open after RunProgram returns, and no "closed" entry reaches the log.
        EXPECT_TRUE(g_MapFile.IsOpen());
        EXPECT_EQ(ReadLog().find("closed"), std::string::npos);
    }
}

// DispatchMessage returns true when the application itself handles the command: ID_HELP is handled
// at this level, ID_ABOUT is not.
TEST_F(AppTest, HelpCommandGoesToTheApplication)
{
    MessageArgs args;
    EXPECT_TRUE(theApp.DispatchMessage(MessageKind::Command, 0, ID_HELP, args));
    EXPECT_FALSE(theApp.DispatchMessage(MessageKind::Command, 0, ID_ABOUT, args));
}

TEST_F(AppTest, MessageBoxShowsItsTextAndEndsAsCancel)
{
    // A null set1 or set2 skips that SetMessage call. shown is the text the edit control must
    // hold, and end is how the user closes the box.
    struct Case {
        const char* set1;
        const char* set2;
        const char* shown;
        void (*end)(headless::DialogSteps&);
    };
    // The first case sets no text, so the box shows its default text. The second sets two texts,
    // and the later one is the one shown. Every ending, Enter included, must give IDCANCEL.
    const Case cases[] = {
        {nullptr, nullptr, "No message to display.", [](headless::DialogSteps& s) { s.Enter(); }},
        {"first", "second", "second", [](headless::DialogSteps& s) { s.Escape(); }},
        {"closing", nullptr, "closing", [](headless::DialogSteps& s) { s.CloseBox(); }},
        {"button", nullptr, "button", [](headless::DialogSteps& s) { s.Click(IDCANCEL); }},
    };
    for (const Case& c : cases) {
        headless::HeadlessPresenter player;
        headless::ScopedPresenter scoped(player);
        CMessageDialog box;
        if (c.set1) box.SetMessage(c.set1);
        if (c.set2) box.SetMessage(c.set2);
        c.end(player.ExpectDialog("Message"));
        EXPECT_EQ(box.DoModal(), IDCANCEL);
        EXPECT_EQ(player.Problems(), "");
        // Shown().at(0) is the first window the presenter recorded in this round, which is the
        // message box itself.
        EXPECT_EQ(player.Shown().at(0).Text(IDC_MESSAGE), c.shown);
    }
}

TEST_F(AppTest, LongMessagesWrapInTheReadOnlyBox)
{
    const DialogTemplate* message = FindDialogTemplate(IDD_MESSAGE_DIALOG);
    ASSERT_NE(message, nullptr);
    // The edit control is the third control in the template. The id check confirms that index 2
    // really is IDC_MESSAGE.
    const ControlTemplate& edit = message->controls.at(2);
    EXPECT_EQ(edit.id, IDC_MESSAGE);
    EXPECT_TRUE(edit.style & ctl::MultiLine);
    EXPECT_TRUE(edit.style & ctl::ReadOnly);
    // Without scroll bars or automatic horizontal scrolling, a long text has to wrap inside the
    // box.
    EXPECT_FALSE(edit.style & (ctl::HScroll | ctl::VScroll | ctl::AutoHScroll | ctl::Border));

    CMessageDialog box;
    // The text is 400 'w' characters with no spaces, longer than one line of the box.
    box.SetMessage(CString('w', 400));
    // Typing into the read-only edit must be refused: the presenter reports a problem containing
    // "read-only", and the text at the end is still the 400 characters.
    user.ExpectDialog().Type(IDC_MESSAGE, "edited").Enter();
    box.DoModal();
    EXPECT_NE(user.Problems().find("read-only"), std::string::npos);
    EXPECT_EQ(user.Shown().at(0).TextAtEnd(IDC_MESSAGE), CString('w', 400));
}

TEST_F(AppTest, AboutBoxShowsTheProductAndEndsWithCloseEnterOrEsc)
{
    struct Case {
        void (*end)(headless::DialogSteps&);
        int code;
    };
    // The Close button and Enter end with IDOK, while Esc ends with IDCANCEL.
    const Case cases[] = {
        {[](headless::DialogSteps& s) { s.Click(IDOK); }, IDOK},
        {[](headless::DialogSteps& s) { s.Enter(); }, IDOK},
        {[](headless::DialogSteps& s) { s.Escape(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        headless::HeadlessPresenter player;
        headless::ScopedPresenter scoped(player);
        CAboutDlg about;
        bool hasCloseBox = true;
        // Inspect records whether the dialog has a system menu. The about template's style has no
        // SystemMenu flag, so none is expected.
        c.end(player.ExpectDialog("About Project Travik").Inspect([&](CDialog& d) {
            hasCloseBox = d.GetSystemMenu(FALSE) != nullptr;
        }));
        EXPECT_EQ(about.DoModal(), c.code);
        EXPECT_EQ(player.Problems(), "");
        EXPECT_FALSE(hasCloseBox);
    }
    // After the runs, the template itself is checked: its version text is among the controls, and
    // its first control is the icon.
    const DialogTemplate* t = FindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(t, nullptr);
    std::vector<CString> texts;
    for (const ControlTemplate& control : t->controls) texts.push_back(control.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Project Travik Public Beta 1"), texts.end());
    EXPECT_EQ(t->controls.front().kind, ControlKind::StaticIcon);
    EXPECT_EQ(t->controls.front().iconId, IDR_MAINFRAME);
}

// The shell's templates and menu as the user meets them: captions, sizes,
// window styles, and each control's id, kind, style, text and place.
TEST(Resources, ShellTemplatesAndMenuHoldTheirValues)
{
    // Each entry holds the values one dialog template must have. A menuId of 0 means the dialog
    // has no menu.
    struct Window {
        UINT id;
        const char* caption;
        int cx, cy;
        UINT menuId;
        uint32_t style;
    };
    // Only the main dialog has a menu. The about box lacks the SystemMenu style, which matches
    // hasCloseBox being false in the about-box test.
    const Window windows[] = {
        {IDD_MAIN_DIALOG, "Project Travik", 335, 222, IDR_MAIN_MENU,
         dlg::Caption | dlg::SystemMenu | dlg::MinimizeBox | dlg::ModalFrame},
        {IDD_MESSAGE_DIALOG, "Message", 186, 95, 0, dlg::Caption | dlg::SystemMenu | dlg::ModalFrame},
        {IDD_ABOUTBOX, "About Project Travik", 275, 98, 0, dlg::Caption | dlg::ModalFrame},
    };
    for (const Window& w : windows) {
        const DialogTemplate* t = FindDialogTemplate(w.id);
        ASSERT_NE(t, nullptr) << w.id;
        EXPECT_EQ(t->caption, w.caption);
        EXPECT_EQ(t->cx, w.cx) << w.caption;
        EXPECT_EQ(t->cy, w.cy) << w.caption;
        // All three templates use font size 8.
        EXPECT_EQ(t->fontSize, 8) << w.caption;
        EXPECT_EQ(t->menuId, w.menuId) << w.caption;
        EXPECT_EQ(t->style, w.style) << w.caption;
    }

    // A row is matched by id, kind and rectangle together, because several controls share
    // IDC_STATIC.
    struct Row {
        UINT dialog;
        int id;
        ControlKind kind;
        uint64_t style;
        const char* text; // null: the implementer's own
        DialogRect rect;
    };
    // Both Close buttons are checked against this one style.
    const uint64_t button = ctl::DefaultButton | ctl::Flat | ctl::TabStop;
    // The last three About rows have null text, so any non-empty text passes for them.
    const Row rows[] = {
        {IDD_MAIN_DIALOG, IDC_STATIC, ControlKind::GroupBox, 0, "Index Tags", {7, 7, 321, 208}},
        {IDD_MAIN_DIALOG, IDC_TAG_TREE, ControlKind::TreeView,
         ctl::Border | ctl::TabStop | ctl::HasButtons | ctl::HasLines | ctl::LinesAtRoot | ctl::TrackSelect, "Tree1",
         {15, 18, 305, 189}},
        {IDD_MESSAGE_DIALOG, IDCANCEL, ControlKind::PushButton, button, "&Close", {70, 70, 50, 14}},
        {IDD_MESSAGE_DIALOG, IDC_STATIC, ControlKind::GroupBox, 0, "Message", {7, 7, 172, 81}},
        {IDD_MESSAGE_DIALOG, IDC_MESSAGE, ControlKind::Edit, ctl::MultiLine | ctl::Centre | ctl::ReadOnly | ctl::TabStop,
         "", {20, 20, 146, 42}},
        {IDD_ABOUTBOX, IDC_STATIC, ControlKind::StaticIcon, 0, "", {11, 17, 21, 20}},
        {IDD_ABOUTBOX, IDC_STATIC, ControlKind::StaticText, ctl::NoPrefix, "Project Travik Public Beta 1",
         {40, 10, 119, 8}},
        {IDD_ABOUTBOX, IDOK, ControlKind::PushButton, button, "&Close", {218, 21, 50, 14}},
        {IDD_ABOUTBOX, IDC_STATIC, ControlKind::StaticText, ctl::Centre,
         "This program is still very buggy! I haven't had it erase my maps or anything, but just to be safe, make a "
         "backup of your map before editing it with this program.",
         {7, 49, 261, 18}},
        {IDD_ABOUTBOX, IDC_STATIC, ControlKind::StaticText, ctl::NoPrefix, nullptr, {40, 23, 119, 8}},
        {IDD_ABOUTBOX, IDC_STATIC, ControlKind::StaticText, ctl::NoPrefix, nullptr, {40, 36, 149, 8}},
        {IDD_ABOUTBOX, IDC_STATIC, ControlKind::StaticText, ctl::Centre | ctl::NoPrefix, nullptr, {7, 74, 261, 18}},
    };
    // The number of rows per dialog is counted here. The loop that follows then requires each
    // template to hold exactly that many controls, so an extra or missing control fails.
    std::map<UINT, size_t> controls;
    for (const Row& row : rows) {
        const DialogTemplate* t = FindDialogTemplate(row.dialog);
        ASSERT_NE(t, nullptr);
        ++controls[row.dialog];
        // Style and text are left out of the search and checked afterwards. A wrong style or text
        // is therefore reported as that field, not as a missing control.
        auto at = std::find_if(t->controls.begin(), t->controls.end(), [&](const ControlTemplate& c) {
            return c.id == row.id && c.kind == row.kind && c.rect.x == row.rect.x && c.rect.y == row.rect.y &&
                   c.rect.cx == row.rect.cx && c.rect.cy == row.rect.cy;
        });
        ASSERT_NE(at, t->controls.end()) << row.dialog << ": no control " << row.id << " at " << row.rect.x << ","
                                         << row.rect.y;
        EXPECT_EQ(at->style, row.style) << row.dialog << "/" << row.id;
        if (row.text) EXPECT_EQ(at->text, row.text) << row.dialog << "/" << row.id;
        else EXPECT_FALSE(at->text.IsEmpty());
    }
    // Every dialog counted here was found earlier in the loop by ASSERT_NE, so the dereference
    // sees a template.
    for (const auto& [dialog, count] : controls) EXPECT_EQ(FindDialogTemplate(dialog)->controls.size(), count) << dialog;

    // The menu bar, each item as its path, '-' for a separator.
    std::vector<std::string> items;
    const MenuTemplate* menu = FindMenuTemplate(IDR_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    // A top-level command is written as "text=id". A popup's children are written as
    // "top/text=id", or as "top/-" for a separator. For example, About is not a popup and gives
    // "&About=32780".
    for (const MenuTemplateItem& top : menu->items) {
        if (!top.IsPopup()) items.push_back(top.text.Bytes() + "=" + std::to_string(top.id));
        for (const MenuTemplateItem& item : top.items)
            items.push_back(top.text.Bytes() + "/" + (item.separator ? "-" : item.text.Bytes() + "=" + std::to_string(item.id)));
    }
    EXPECT_EQ(items, (std::vector<std::string> {
                         "&File/&Open Mapfile=32774", "&File/&Close Mapfile=32775", "&File/-", "&File/E&xit=32776",
                         "&Tools/Map &Info=32773", "&Tools/-", "&Tools/&Hex Float Converter=32777",
                         "&Tools/&Reflexive Calculator=32778", "&Tools/-", "&Tools/&Direct Inject=32783",
                         "&About=32780"}));

    // Each listed string-table entry must load and must match exactly.
    const std::pair<UINT, const char*> strings[] = {
        {101, "&About Project Travik..."},         {32771, "Open a Halo mapfile."},
        {32772, "Close the currently open mapfile."}, {32773, "Opens the Map Info dialog."},
        {32776, "Exit the program."},
    };
    for (const auto& [id, text] : strings) {
        CString loaded;
        EXPECT_TRUE(loaded.LoadString(id)) << id;
        EXPECT_EQ(loaded, text) << id;
    }
}

TEST(Resources, EveryTemplateIsComplete)
{
    // Every dialog must have a caption and the same font, and every control must have a size and
    // lie inside the dialog.
    for (UINT id : {IDD_ABOUTBOX, IDD_MAIN_DIALOG, IDD_MESSAGE_DIALOG}) {
        const DialogTemplate* t = FindDialogTemplate(id);
        ASSERT_NE(t, nullptr) << id;
        EXPECT_FALSE(t->caption.IsEmpty());
        EXPECT_EQ(t->fontName, "MS Sans Serif");
        for (const ControlTemplate& control : t->controls) {
            // Inside the dialog, with a size.
            EXPECT_GT(control.rect.cx, 0) << id << "/" << control.id;
            EXPECT_GT(control.rect.cy, 0) << id << "/" << control.id;
            // Each control must satisfy x + cx <= cx of the dialog. For example, the about box's
            // Close button at 218 with width 50 ends at 268, which is within 275.
            EXPECT_LE(control.rect.x + control.rect.cx, t->cx) << id << "/" << control.id;
            EXPECT_LE(control.rect.y + control.rect.cy, t->cy) << id << "/" << control.id;
        }
    }
    const IconResource* icon = FindIconResource(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    // The pixel count must equal width times height, 32 × 32 = 1024.
    EXPECT_EQ(icon->pixels.size(), 32u * 32u);
    CString about;
    EXPECT_TRUE(about.LoadString(IDS_ABOUTBOX));
    EXPECT_EQ(about, "&About Project Travik...");
    // LoadString returns false for an id with no string in the table.
    EXPECT_FALSE(about.LoadString(4242));
}

} // namespace
