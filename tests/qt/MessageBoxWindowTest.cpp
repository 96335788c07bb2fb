// The message box on the screen: every word of its text can be read.
#include "map/MapState.h"
#include "map/MapWrite.h"
#include "messagebox/MessageDialog.h"
#include "res/ResourceIds.h"
#include "platform/qt/QtText.h"
#include "tests/qt/ProbeDialog.h"
#include "tests/qt/QtTestSupport.h"

#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>

namespace travik::test {
namespace {

using qtpresenter::DialogWindow;
using qtpresenter::ToQt;

class MessageBoxWindowTest : public QtPresenterTest {
protected:
    struct Seen {
        QSize client;
        QSize templateClient;  // the template's size in the box's dialog units
        bool endShown = false; // the last line lies inside the visible part
        bool scrolls = false;
        bool fits = false;     // the whole text's height within the edit
        bool onScreen = false; // the window's frame fits the screen
        bool inside = false;   // the text and the button within their frame
    };

    // Shows each text in turn from a window that owns the box, as the
    // editor's windows do; scrolls to its end as a user would, and closes it.
    std::vector<Seen> Show(const std::vector<CString>& texts)
    {
        std::vector<Seen> seen(texts.size());
        size_t next = 0;
        ProbeDialog owner(ProbeTemplate({Control(kProbeButton, ControlKind::PushButton, ctl::TabStop, "Show",
                                                 {10, 10, 50, 14})}));
        owner.onButton = [&](ProbeDialog&) { ShowMessage(texts[next++]); };
        UserScript user;
        for (size_t i = 0; i < texts.size(); ++i) {
            user.Then("ask for the message", [&] {
                DialogWindow* window = InnermostDialog(Presenter(), "Probe");
                if (window == nullptr) return false;
                static_cast<QPushButton*>(window->ControlWidget(kProbeButton))->click();
                return true;
            });
            user.Then("read the message to its end", [&, i] {
                DialogWindow* box = InnermostDialog(Presenter(), "Message");
                if (box == nullptr || !box->isVisible()) return false;
                Read(*box, texts[i], seen[i]);
                PressKey(*box, Qt::Key_Escape);
                return true;
            });
        }
        user.Then("close the owner", [&] {
            DialogWindow* window = InnermostDialog(Presenter(), "Probe");
            if (window == nullptr) return false;
            PressKey(*window, Qt::Key_Escape);
            return true;
        });
        user.Start();
        owner.DoModal();
        EXPECT_TRUE(user.Finished()) << user.Failure();
        return seen;
    }

    static void Read(DialogWindow& box, const CString& text, Seen& seen)
    {
        auto* edit = qobject_cast<QTextEdit*>(box.ControlWidget(IDC_MESSAGE));
        QWidget* close = box.ControlWidget(IDCANCEL);
        QWidget* frame = box.Client()->findChild<QGroupBox*>();
        ASSERT_TRUE(edit && close && frame);
        EXPECT_EQ(edit->toPlainText(), ToQt(text));
        // Only a scroll bar on the screen takes the user further down.
        QScrollBar* bar = edit->verticalScrollBar();
        seen.scrolls = bar->isVisible() && bar->maximum() > 0;
        seen.fits = edit->document()->size().height() <= edit->viewport()->height();
        if (seen.scrolls) bar->setValue(bar->maximum());
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        seen.endShown = edit->viewport()->rect().contains(edit->cursorRect(end));
        seen.client = box.Client()->size();
        const DialogTemplate& layout = *box.Dialog().GetTemplate();
        seen.templateClient = QSize(DialogUnitsToPixelsX(layout.cx, box.BaseUnitX()),
                                    DialogUnitsToPixelsY(layout.cy, box.BaseUnitY()));
        seen.onScreen = box.screen()->availableGeometry().height() >= box.frameGeometry().height();
        seen.inside = frame->geometry().contains(edit->geometry()) && close->y() > edit->geometry().bottom() &&
                      frame->geometry().bottom() < box.Client()->height();
    }
};

TEST_F(MessageBoxWindowTest, TheBoxGrowsToShowItsWholeTextAndScrollsBeyondTheScreen)
{
    // The longest failure report: every field a save of Tag Controls can
    // write, after a flush that failed, for a map of an ordinary name and
    // for one of the longest name a file can have.
    const std::vector<CString> fields = {"Tag Type 1",  "Tag Type 2",    "Tag Type 3",
                                         "Meta Offset", "String Offset", "Identifier",
                                         "Tag Name at the EoF position", "EoF Position", "String Offset"};
    std::vector<CString> texts = {"You must open a map before using Direct Inject."};
    for (const CString& name : {CString("test.map"), CString(std::string(251, 'n') + ".map")}) {
        g_strMapFileName = name;
        texts.push_back(UnflushedMapWriteMessage(fields));
    }
    // Far taller than the screen.
    CString endless;
    for (int i = 0; i < 400; ++i) endless += "A line of a very long report. ";
    texts.push_back(endless + "The last words.");

    const std::vector<Seen> seen = Show(texts);
    // A short text keeps the template's size.
    EXPECT_TRUE(seen[0].endShown);
    EXPECT_TRUE(seen[0].fits);
    EXPECT_FALSE(seen[0].scrolls);
    EXPECT_EQ(seen[0].client, seen[0].templateClient);
    for (size_t i = 1; i <= 2; ++i) {
        EXPECT_TRUE(seen[i].endShown) << texts[i].GetLength();
        EXPECT_TRUE(seen[i].fits);
        EXPECT_FALSE(seen[i].scrolls);
        EXPECT_TRUE(seen[i].inside);
        EXPECT_EQ(seen[i].client.width(), seen[0].client.width());
        EXPECT_GT(seen[i].client.height(), seen[0].client.height());
    }
    // The box stops at the screen and scrolls to the last words.
    EXPECT_TRUE(seen[3].scrolls);
    EXPECT_TRUE(seen[3].endShown);
    EXPECT_TRUE(seen[3].onScreen);
    EXPECT_TRUE(seen[3].inside);
}

} // namespace
} // namespace travik::test
