// Direct Injection through the real windows: the main window opens a map,
// Tools > Direct Inject opens the dialog, Open Map answers the file
// chooser, a tag is clicked in each tree, Inject writes the open map and
// the message box says so.
#include "app/App.h"
#include "map/MapState.h"
#include "platform/qt/TreeModel.h"
#include "res/ResourceIds.h"
#include "tests/qt/ProbeDialog.h"
#include "tests/qt/QtTestSupport.h"
#include "tests/support/MapBuilder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QTest>
#include <QTreeView>

#include <filesystem>

namespace travik::test {
namespace {

using qtpresenter::DialogWindow;

// Each test opens the log and maps through the windows, so TearDown closes all three and expects
// every close to succeed before the base fixture's own teardown runs.
class DirectInjectWindowTest : public QtPresenterTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(g_LogFile.Close());
        EXPECT_TRUE(g_MapFile.Close());
        EXPECT_TRUE(g_InputMapFile.Close());
        QtPresenterTest::TearDown();
    }

    // Finds the innermost open dialog with this caption; null while none is open, which each step
    // answers with false so the script does not move past it.
    DialogWindow* Window(const char* caption) { return InnermostDialog(Presenter(), caption); }
};

// Adds one step that fills the active file chooser's name field with the path and accepts it with
// Return, instead of clicking through folders.
void AnswerChooser(UserScript& user, const QString& path)
{
    user.Then("answer the file chooser with " + path.toStdString(), [path] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Both lookups give null while the chooser is not yet the active modal widget or has no
        // such field, and the step then answers false.
        auto* name = chooser ? chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name == nullptr) return false;
        name->setFocus();
        name->setText(path);
        PressKey(*chooser, Qt::Key_Return);
        return true;
    });
}

// Clicks a tag's item in one of the dialog's trees, its class node opened first.
bool ClickTag(DialogWindow& window, int treeId, HTREEITEM item)
{
    // Answers false, rather than crashing, when the control is not a tree, its model is not the
    // presenter's TreeModel, or no handle was given.
    auto* tree = dynamic_cast<QTreeView*>(window.ControlWidget(treeId));
    auto* items = tree ? dynamic_cast<qtpresenter::TreeModel*>(tree->model()) : nullptr;
    if (items == nullptr || item == nullptr) return false;
    // IndexOf turns the HTREEITEM handle kept in the tag table into a model index; an invalid
    // index means the handle has no row in this tree.
    QModelIndex tag = items->IndexOf(item);
    if (!tag.isValid()) return false;
    // A tag row sits under its class under a set root, so the grandparent is expanded before the
    // parent to make the row visible and clickable.
    tree->expand(tag.parent().parent());
    tree->expand(tag.parent());
    return ClickItem(*tree, tag);
}

TEST_F(DirectInjectWindowTest, InjectsThroughTheRealWindows)
{
    // The target is tag 1 of the open Xbox map, 64 bytes of 0x55, so any byte the inject does not
    // overwrite still shows; its bitm is tag 0.
    MapBuilder open = MapBuilder::Xbox();
    open.AddTag("bitm", "shared\\bitmap").MetaSize(32);
    open.AddTag("weap", "target").Meta(std::string(64, '\x55'));
    open.AddTag("obje", "end");
    const MapLayout openLayout = open.Write(PathOf("open.map"));
    // The source is tag 0 of a PC map, 48 bytes with a reference at offset 0x10 to a bitm that has
    // the same name as the open map's.
    MapBuilder second = MapBuilder::Pc();
    second.AddTag("weap", "source").MetaSize(48).TagRef(0x10, "bitm", 1);
    second.AddTag("bitm", "shared\\bitmap").MetaSize(16);
    second.AddTag("obje", "end");
    const MapLayout secondLayout = second.Write(PathOf("second.map"));

    UserScript user;
    user.Then("choose File > Open Mapfile", [&] {
        DialogWindow* main = Window("Project Travik");
        return main != nullptr && ChooseMenu(*main, {"&File", "&Open Mapfile"});
    });
    AnswerChooser(user, QStringLiteral("open.map"));
    // Also waits on g_MapFile being open, so Direct Inject is not chosen before the first
    // chooser's answer has loaded the map.
    user.Then("choose Tools > Direct Inject", [&] {
        DialogWindow* main = Window("Project Travik");
        return main != nullptr && g_MapFile.IsOpen() && ChooseMenu(*main, {"&Tools", "&Direct Inject"});
    });
    user.Then("press Open Map", [&] {
        DialogWindow* dialog = Window("Direct Injection");
        if (dialog == nullptr) return false;
        auto* text = dynamic_cast<QTextEdit*>(dialog->ControlWidget(IDC_INJECT_STATUS));
        // Before a second map is loaded the status asks for one and the tag-information control is
        // disabled.
        EXPECT_EQ(text ? text->toPlainText() : QString(), QStringLiteral("Load 2nd map."));
        EXPECT_FALSE(dialog->ControlWidget(IDC_UPDATE_TAG_INFO)->isEnabled());
        dynamic_cast<QAbstractButton*>(dialog->ControlWidget(IDC_OPEN_MAP))->click();
        return true;
    });
    AnswerChooser(user, QStringLiteral("second.map"));
    user.Then("click the target in Inject Into", [&] {
        DialogWindow* dialog = Window("Direct Injection");
        // Waits for g_InputMapFile to open, then clicks the target weap through its m_hItem2
        // handle in the Inject Into tree.
        return dialog != nullptr && g_InputMapFile.IsOpen() &&
               ClickTag(*dialog, IDC_INJECT_INTO_TREE, g_Tags[1].m_hItem2);
    });
    user.Then("click the source in Get From", [&] {
        DialogWindow* dialog = Window("Direct Injection");
        return dialog != nullptr && ClickTag(*dialog, IDC_GET_FROM_TREE, g_InputTags[0].m_hItem2);
    });
    user.Then("see both sizes and the list, then press Inject", [&] {
        DialogWindow* dialog = Window("Direct Injection");
        if (dialog == nullptr) return false;
        auto* list = dynamic_cast<QListWidget*>(dialog->ControlWidget(IDC_DEPENDENCY_LIST));
        auto* newSize = dynamic_cast<QLineEdit*>(dialog->ControlWidget(IDC_NEW_TAG_SIZE));
        auto* oldSize = dynamic_cast<QLineEdit*>(dialog->ControlWidget(IDC_OLD_TAG_SIZE));
        // Answers false until the dialog shows the source's size, 48, and its one dependency, so
        // Inject is only pressed once both selections have been taken.
        if (list == nullptr || list->count() != 1 || newSize->text() != QStringLiteral("48")) return false;
        EXPECT_EQ(oldSize->text(), QStringLiteral("64"));
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Dependency -- bitm -- shared\\bitmap"));
        EXPECT_EQ(list->viewMode(), QListView::ListMode);
        dynamic_cast<QAbstractButton*>(dialog->ControlWidget(IDC_INJECT))->click();
        return true;
    });
    user.Then("read the message and close it", [&] {
        DialogWindow* box = Window("Message");
        if (box == nullptr) return false;
        auto* text = dynamic_cast<QTextEdit*>(box->ControlWidget(IDC_MESSAGE));
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Direct inject completed successfully."));
        PressKey(*box, Qt::Key_Escape);
        return true;
    });
    // The message box, this dialog and then the main window close in turn; once the main window is
    // gone AfxWinMain can return.
    user.Then("close the dialog with Esc", [&] {
        DialogWindow* dialog = Window("Direct Injection");
        if (dialog == nullptr) return false;
        PressKey(*dialog, Qt::Key_Escape);
        return true;
    });
    user.Then("close the main window", [&] {
        DialogWindow* main = Window("Project Travik");
        if (main == nullptr) return false;
        PressKey(*main, Qt::Key_Escape);
        return true;
    });
    // Start arms the script before AfxWinMain runs the program, and the steps run from inside its
    // windows; Finished tells whether every step ran.
    user.Start();
    AfxWinMain(theApp);
    EXPECT_TRUE(user.Finished()) << user.Failure();

    // The source's bytes over the target, its reference re-pointed, the rest kept.
    const std::string before = open.Build();
    std::string expected = before;
    // The source's 48 bytes exactly as second.map holds them on disk, taken at its meta offset.
    std::string block = ReadFileBytes(PathOf("second.map")).substr(secondLayout.metaOffsets[0], 48);
    // Bytes 0x1C to 0x1F, 12 past the reference at 0x10, become the little-endian identifier of
    // the open map's bitm, tag 0.
    block.replace(0x1C, 4, Le32(openLayout.identifiers[0]));
    // The block lands at the target's meta offset, so the last 16 of the target's 64 bytes stay
    // 0x55, as does the rest of the file.
    expected.replace(openLayout.metaOffsets[1], block.size(), block);
    EXPECT_TRUE(ReadFileBytes(PathOf("open.map")) == expected);
}

// A check box whose caption runs on several lines shows all of it in a
// wrapping label, greyed with the box when disabled; a click on the text
// toggles it like a click on the box.
TEST_F(DirectInjectWindowTest, ACheckBoxCaptionOnSeveralLinesWrapsAndTakesClicks)
{
    // Both boxes are 52 units wide so the caption must wrap; the first is enabled, focusable and
    // has an ampersand, the second is disabled.
    ProbeDialog dialog(ProbeTemplate({
        Control(kProbeCheck, ControlKind::CheckBox, ctl::AutoCheck | ctl::MultiLineText | ctl::TabStop,
                "Update Tag &Information", {10, 10, 52, 18}),
        Control(kProbeOther, ControlKind::CheckBox, ctl::AutoCheck | ctl::MultiLineText | ctl::Disabled,
                "Update Tag Information", {10, 40, 52, 18}),
    }));
    UserScript user;
    user.Then("look at the boxes and click the first one's text", [&] {
        DialogWindow* window = Window("Probe");
        if (window == nullptr) return false;
        auto* box = dynamic_cast<QCheckBox*>(window->ControlWidget(kProbeCheck));
        auto* label = box->findChild<QLabel*>();
        EXPECT_NE(label, nullptr);
        // Ends the step early when no label was found, since every later check would dereference
        // it.
        if (label == nullptr) return true;
        EXPECT_TRUE(label->wordWrap());
        // The ampersand marks a mnemonic and is left out of the label's shown text.
        EXPECT_EQ(label->text(), QStringLiteral("Update Tag Information"));
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_GT(label->heightForWidth(label->width()), label->fontMetrics().height()); // two lines
        auto* disabled = dynamic_cast<QCheckBox*>(window->ControlWidget(kProbeOther));
        EXPECT_FALSE(disabled->findChild<QLabel*>()->isEnabled());
        // label->geometry() is relative to the label's parent, which is taken here as the point to
        // click inside the box.
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, label->geometry().center());
        return true;
    });
    user.Then("see the check taken", [&] {
        // Lets the click be handled; the step answers false until the dialog's CButton reads
        // BST_CHECKED, so a late toggle is still caught.
        QCoreApplication::processEvents();
        if (dialog.Control<CButton>(kProbeCheck).GetCheck() != BST_CHECKED) return false;
        PressKey(*Window("Probe"), Qt::Key_Escape);
        return true;
    });
    user.Start();
    dialog.DoModal();
    EXPECT_TRUE(user.Finished()) << user.Failure();
}

} // namespace
} // namespace travik::test
