// Save Metadata and Inject Metadata in real windows: the buttons of the Tag
// Controls dialog, Qt's file chooser and the editor's message box.
#include "map/MapState.h"
#include "map/TagClassTable.h"
#include "res/ResourceIds.h"
#include "tagcontrols/TagInfo.h"
#include "tests/qt/QtTestSupport.h"
#include "tests/support/MapBuilder.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QTextEdit>

namespace travik::test {
namespace {

using qtpresenter::DialogWindow;

// Fixture whose TearDown closes the log file and the map file that the test left open, and only
// then runs the base tear-down. If either Close returns false, the test fails.
class MetadataFilesWindowTest : public QtPresenterTest {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(g_LogFile.Close());
        EXPECT_TRUE(g_MapFile.Close());
        QtPresenterTest::TearDown();
    }

    // Returns the innermost dialog only while its title is exactly this caption, and nullptr
    // otherwise. A step that gets nullptr returns false and is polled again.
    DialogWindow* Window(const char* caption) { return InnermostDialog(Presenter(), caption); }

    // Presses a button of the Tag Controls dialog, answers the chooser and
    // reads the message box.
    void PressAndAnswer(UserScript& user, int button, const QString& file, const QString& message)
    {
        // Returns false until Tag Controls is the innermost window. The click then assumes that
        // the control with this id is a button.
        user.Then("press the button", [this, button] {
            DialogWindow* dialog = Window("Tag Controls");
            if (dialog == nullptr) return false;
            dynamic_cast<QAbstractButton*>(dialog->ControlWidget(button))->click();
            return true;
        });
        // Waits for Qt's QFileDialog to be the active modal widget. It then types the name into
        // the dialog's "fileNameEdit" line and accepts it with Return.
        user.Then("answer the chooser with " + file.toStdString(), [file] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* name = chooser ? chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (name == nullptr) return false;
            name->setFocus();
            name->setText(file);
            PressKey(*chooser, Qt::Key_Return);
            return true;
        });
        // A wrong or missing text is recorded with Fail rather than by returning false. The script
        // therefore moves on at once instead of waiting out the time limit, and Return closes the
        // box either way.
        user.Then("read the message and close it", [this, message, &user] {
            DialogWindow* box = Window("Message");
            if (box == nullptr) return false;
            auto* text = dynamic_cast<QTextEdit*>(box->ControlWidget(IDC_MESSAGE));
            if (text == nullptr || text->toPlainText() != message)
                user.Fail("the message was " + (text ? text->toPlainText().toStdString() : std::string("missing")));
            PressKey(*box, Qt::Key_Return);
            return true;
        });
    }

    // Adds a final Escape step after the caller's steps. Start must come before DoModal, because
    // DoModal blocks; the steps then run from the script's timer inside that modal loop.
    void RunTagControls(int tag, UserScript& user)
    {
        user.Then("close the dialog", [this] {
            DialogWindow* dialog = Window("Tag Controls");
            if (dialog == nullptr) return false;
            PressKey(*dialog, Qt::Key_Escape);
            return true;
        });
        CTagInfo dialog;
        dialog.SetTag(tag);
        user.Start();
        dialog.DoModal();
        EXPECT_TRUE(user.Finished()) << user.Failure();
    }
};

// Saves tag 1's 48-byte block to a file, then injects that file into tag 2, whose block is 64
// bytes.
TEST_F(MetadataFilesWindowTest, SaveFromOneTagAndInjectCorrectedIntoAnother)
{
    MapBuilder map = MapBuilder::Xbox();
    map.AddTag("bitm", "shared\\bitmap").MetaSize(32);
    map.AddTag("weap", "source").MetaSize(48).TagRef(0x10, "bitm", 0).Pointer(0x24, 8);
    map.AddTag("weap", "target").Meta(std::string(64, '\x55'));
    map.AddTag("obje", "end").MetaSize(4);
    const MapLayout layout = OpenBuiltMap(map);
    FillTagClassTable();
    LoadOpenMap(nullptr);
    // Bytes of the map before either action, used for both expectations.
    const std::string before = ReadFileBytes(PathOf("test.map"));

    UserScript save;
    PressAndAnswer(save, IDC_SAVE_METADATA, QStringLiteral("source.meta"), QStringLiteral("Metadata saved successfully."));
    RunTagControls(1, save);
    // The saved file must hold exactly the 48 bytes that start at tag 1's metadata offset.
    EXPECT_EQ(ReadFileBytes(PathOf("source.meta")), before.substr(layout.metaOffsets[1], 48));

    UserScript inject;
    PressAndAnswer(inject, IDC_INJECT_METADATA, QStringLiteral("source.meta"),
                   QStringLiteral("Inject completed successfully."));
    RunTagControls(2, inject);

    // The saved bytes over the target, the pointer rebased to the target's
    // own byte 8, the reference kept, the target's last bytes kept.
    std::string expected = before;
    std::string block = before.substr(layout.metaOffsets[1], 48);
    // The source's pointer at 0x24 refers to byte 8 of its own block. In the target it must read
    // magic plus the target's offset plus 8, written as four little-endian bytes.
    block.replace(0x24, 4, Le32(layout.magic + layout.metaOffsets[2] + 8));
    // Only 48 bytes are replaced, so bytes 48 to 63 of the target keep their 0x55 filler.
    expected.replace(layout.metaOffsets[2], 48, block);
    EXPECT_TRUE(ReadFileBytes(PathOf("test.map")) == expected);
}

} // namespace
} // namespace travik::test
