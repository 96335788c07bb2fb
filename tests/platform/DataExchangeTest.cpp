// Data exchange between members and controls: number forms, refusals and
// the partial exchange, combo boxes, check boxes and text limits.
#include "platform/DialogLayer.h"
#include "platform/headless/HeadlessPresenter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

using headless::HeadlessPresenter;
using headless::ScopedPresenter;

namespace {

// Builds the template once, in a function-local static, and returns that same object to every
// ExchangeDialog. The ids 10 to 17 must match the ids used in DoDataExchange, or the exchange
// reaches the wrong control.
const DialogTemplate& ExchangeTemplate()
{
    static const DialogTemplate t = [] {
        DialogTemplate made;
        made.id = 9001;
        made.caption = "Exchange";
        made.cx = 200;
        made.cy = 120;
        made.style = dlg::Caption | dlg::SystemMenu;
        // Appends a control that has no initial data. The combo box is built separately below
        // because it also needs its list entries.
        auto add = [&](int id, ControlKind kind, uint64_t style) {
            ControlTemplate control;
            control.id = id;
            control.kind = kind;
            control.style = style;
            made.controls.push_back(control);
        };
        add(10, ControlKind::Edit, ctl::Border);      // text
        add(11, ControlKind::Edit, ctl::Border);      // signed
        add(12, ControlKind::Edit, ctl::Border);      // text, at most 4
        add(13, ControlKind::Edit, ctl::Border);      // float
        add(14, ControlKind::Edit, ctl::Border);      // unsigned
        add(15, ControlKind::Edit, ctl::Border);      // double
        add(16, ControlKind::CheckBox, ctl::AutoCheck);
        ControlTemplate combo;
        combo.id = 17;
        combo.kind = ControlKind::ComboBox;
        // With the Sort style the combo box reorders its entries. The expected list in
        // ComboBoxFillingAndTheEditField shows the order ignores case: deca, then DeLa, then devc.
        combo.style = ctl::DropDown | ctl::Sort | ctl::VScroll;
        // These entries are listed unsorted on purpose, so the test can tell that the combo box
        // sorted them.
        combo.initialData = {"deca", "bipd", "DeLa", CString("\xFF\xFF\xFF\xFF"), "fog ", "devc", "antr"};
        made.controls.push_back(combo);
        add(IDOK, ControlKind::PushButton, ctl::DefaultButton);
        return made;
    }();
    return t;
}

// Each member starts at a value that none of the tests types. A test can then see exactly which
// members an exchange wrote back.
class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(ExchangeTemplate()) {}
    CString m_text = "start";
    int m_signed = 5;
    CString m_short = "abcd";
    float m_float = 0.01f;
    UINT m_unsigned = 7;
    double m_double = 0.5;
    BOOL m_check = TRUE;
    CString m_combo = "BIP";

protected:
    // Order matters here: a refusal stops the exchange at its control. Members exchanged earlier
    // already hold new values, and members exchanged later keep theirs, as
    // RefusalsAndThePartialExchange checks.
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, 10, m_text);
        DDX_Text(pDX, 11, m_signed);
        DDX_Text(pDX, 12, m_short);
        // When the dialog is shown, this also limits the edit to 4 characters, as LimitsOnTyping
        // shows. On the way back, DDX_Text has already stored the longer text in m_short before
        // this check refuses it, so m_short ends up as "toolong".
        DDV_MaxChars(pDX, m_short, 4);
        DDX_Text(pDX, 13, m_float);
        DDX_Text(pDX, 14, m_unsigned);
        DDX_Text(pDX, 15, m_double);
        DDX_Check(pDX, 16, m_check);
        DDX_CBString(pDX, 17, m_combo);
        // For the combo box this check refuses "bipdx" only after m_combo has taken it. It puts no
        // limit on typing.
        DDV_MaxChars(pDX, m_combo, 4);
    }
};

// Members are built in declaration order, so user exists before active installs it for the test,
// and user is destroyed after active.
class DataExchangeTest : public ::testing::Test {
protected:
    HeadlessPresenter user;
    ScopedPresenter active {user};
};

// A text is accepted only as an optional sign, decimal digits and surrounding blanks, within int
// range. For example, "2147483648" is one past the largest int and is refused.
TEST(NumberText, SignedForms)
{
    struct Case {
        const char* text;
        bool accepted;
        int value;
    };
    const Case cases[] = {
        {"12", true, 12},          {" -7 ", true, -7},       {"+3", true, 3},
        {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  {"", false, 0},           {"   ", false, 0},
        {"1.5", false, 0},         {"12abc", false, 0},      {"0x10", false, 0},
        {"-", false, 0},           {"--1", false, 0},        {"00000000000000000000042", true, 42},
    };
    for (const Case& c : cases) {
        // The -99 sentinel shows that a refused text leaves the output untouched.
        int value = -99;
        EXPECT_EQ(ParseExchangeSigned(c.text, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : -99) << c.text;
    }
}

// No sign is accepted, not even "-0", and no exponent. The whole 32-bit range is accepted, so
// "4294967296" is the first value refused.
TEST(NumberText, UnsignedForms)
{
    struct Case {
        const char* text;
        bool accepted;
        UINT value;
    };
    const Case cases[] = {
        {"0", true, 0}, {"70000", true, 70000}, {"4294967295", true, 4294967295u},
        {"4294967296", false, 0}, {"-1", false, 0}, {"-0", false, 0}, {"1e3", false, 0}, {"", false, 0},
    };
    for (const Case& c : cases) {
        UINT value = 99;
        EXPECT_EQ(ParseExchangeUnsigned(c.text, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : 99u) << c.text;
    }
}

// Integers are read from the first 63 characters; blanks are spaces and
// tabs; a magnitude past 64 bits must not wrap into range.
TEST(NumberText, IntegerReadingLimits)
{
    // zeros62 plus one character makes exactly 63 characters, the read limit described above.
    const CString zeros62('0', 62);
    struct Case {
        CString text;
        bool accepted;
        UINT value;
    };
    // For zeros62 + "0" + "7", the first 63 characters read are all zeros, so the value is 0 and
    // the 7 in 64th place is dropped. A tab inside the digits ("4\t2") is refused, and "\v" is not
    // a blank.
    const Case cases[] = {
        {zeros62 + "7", true, 7},              // the 63rd character is read
        {zeros62 + "7x", true, 7},             // the 64th is not
        {zeros62 + "0" + "7", true, 0},        // a digit at 64 counts for nothing
        {"\t42\t", true, 42},
        {" \t 42 \t", true, 42},
        {"4\t2", false, 0},
        {"\v42", false, 0},
        {"18446744073709551617", false, 0},    // 2^64 + 1
        {"18446744073709551616", false, 0},
        {"4294967297", false, 0},              // 2^32 + 1
        {"00000000000000000000004294967295", true, 4294967295u},
    };
    for (const Case& c : cases) {
        UINT value = 99;
        EXPECT_EQ(ParseExchangeUnsigned(c.text, value), c.accepted) << c.text.Bytes();
        EXPECT_EQ(value, c.accepted ? c.value : 99u) << c.text.Bytes();
    }
    int value = 99;
    // A minus sign does not rescue a magnitude past 64 bits. value stays 99 through all three
    // refusals.
    EXPECT_FALSE(ParseExchangeSigned("-18446744073709551617", value));
    EXPECT_FALSE(ParseExchangeSigned("18446744073709551617", value));
    EXPECT_FALSE(ParseExchangeSigned("-4294967297", value));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(ParseExchangeSigned("\t-12\t", value));
    EXPECT_EQ(value, -12);
    // "-", 61 zeros and "5" make 63 characters, so the 5 is read and the value is -5. With 62
    // zeros, the 5 below is the 64th character and is dropped, giving 0.
    EXPECT_TRUE(ParseExchangeSigned("-" + CString('0', 61) + "5", value));
    EXPECT_EQ(value, -5);
    EXPECT_TRUE(ParseExchangeSigned("-" + CString('0', 62) + "5", value));
    EXPECT_EQ(value, 0);
}

TEST(NumberText, FloatingForms)
{
    float f = 0;
    EXPECT_TRUE(ParseExchangeFloat(" 1.5 ", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(ParseExchangeFloat(".5", f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(ParseExchangeFloat("-2e3", f));
    EXPECT_EQ(f, -2000.0f);
    // The same text is accepted as a double at 206, so the refusal comes from the float range
    // alone.
    EXPECT_FALSE(ParseExchangeFloat("1e39", f)); // no float can hold it
    // A decimal rounds straight to the nearest float: up to halfway between
    // the largest float and 2^128 (3.402823567797336616375393954581e38) it
    // is the largest float, past it infinite and refused. Through a double
    // the text just below would round onto halfway and then to infinity.
    const struct {
        const char* text;
        bool taken;
        uint32_t bits;
    } edges[] = {
        {"3.4028235e38", true, 0x7F7FFFFF},
        {"-3.4028235e38", true, 0xFF7FFFFF},
        {"3.4028235677973366163753939e38", true, 0x7F7FFFFF},
        {"3.4028235677973366e38", true, 0x7F7FFFFF},
        {"3.402823567797336616375394e38", false, 0},
        {"-3.402823567797336616375394e38", false, 0},
        {"1e-50", true, 0x00000000}, // too small for a float: zero
        {"-1e-50", true, 0x80000000},
        {"1e-45", true, 0x00000001},
    };
    for (const auto& edge : edges) {
        // f is reset to 7.0f each time, so a refused parse shows up as an unchanged value.
        f = 7.0f;
        EXPECT_EQ(ParseExchangeFloat(edge.text, f), edge.taken) << edge.text;
        EXPECT_EQ(std::bit_cast<uint32_t>(f), edge.taken ? edge.bits : std::bit_cast<uint32_t>(7.0f)) << edge.text;
    }
    EXPECT_FALSE(ParseExchangeFloat("abc", f));
    EXPECT_FALSE(ParseExchangeFloat("", f));
    EXPECT_FALSE(ParseExchangeFloat("1,5", f));
    EXPECT_FALSE(ParseExchangeFloat("+-1", f));
    double d = 0;
    EXPECT_TRUE(ParseExchangeDouble("1e39", d));
    EXPECT_FALSE(ParseExchangeDouble("1e400", d));
    // Only the first 31 characters are read.
    EXPECT_TRUE(ParseExchangeDouble(CString("1.") + CString('0', 29) + "junk", d));
    EXPECT_EQ(d, 1.0);
    EXPECT_FALSE(ParseExchangeDouble(CString("1.") + CString('0', 28) + "junk", d));
}

TEST(NumberText, SignificantDigits)
{
    // These results follow printf %g: 6 significant digits for float and 15 for double, with
    // trailing zeros dropped. The exponent form is used when the exponent is below -4 or reaches
    // the precision, for example 123456789 becomes 1.23457e+08 and 0.00001 becomes 1e-05.
    EXPECT_EQ(FormatExchangeFloat(0.01f), "0.01");
    EXPECT_EQ(FormatExchangeFloat(1.23456789f), "1.23457");
    EXPECT_EQ(FormatExchangeFloat(0.0f), "0");
    EXPECT_EQ(FormatExchangeFloat(1.0f), "1");
    EXPECT_EQ(FormatExchangeFloat(123456789.0f), "1.23457e+08");
    EXPECT_EQ(FormatExchangeFloat(0.00001f), "1e-05");
    EXPECT_EQ(FormatExchangeDouble(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(FormatExchangeDouble(0.1), "0.1");
    EXPECT_EQ(FormatExchangeDouble(123456789012345678.0), "1.23456789012346e+17");
}

TEST_F(DataExchangeTest, ShowingWritesEveryForm)
{
    ExchangeDialog dialog;
    dialog.m_signed = -42;
    dialog.m_unsigned = 4294967295u;
    // Escape cancels, so nothing is taken back. Only the exchange into the controls when the
    // dialog is first shown is checked here.
    user.ExpectDialog("Exchange").Escape();
    dialog.DoModal();
    const auto& shown = user.Shown().at(0);
    EXPECT_EQ(shown.Text(10), "start");
    EXPECT_EQ(shown.Text(11), "-42");
    EXPECT_EQ(shown.Text(12), "abcd");
    EXPECT_EQ(shown.Text(13), "0.01");
    EXPECT_EQ(shown.Text(14), "4294967295");
    EXPECT_EQ(shown.Text(15), "0.5");
    EXPECT_EQ(shown.Text(17), "bipd"); // the entry the text begins, case ignored
    EXPECT_EQ(user.Problems(), "");
}

// Enter means OK, which runs the exchange back into the members.
TEST_F(DataExchangeTest, OkTakesEveryControlBack)
{
    ExchangeDialog dialog;
    user.ExpectDialog()
        .Type(10, "typed")
        .Type(11, " -12 ")
        .Type(12, "wxyz")
        .Type(13, "2.5")
        .Type(14, "70000")
        .Type(15, "1e-3")
        .Click(16)
        .Type(17, "Soul")
        .Enter();
    // Clicking the auto check box flips it from the initial TRUE to unchecked, hence FALSE below.
    // The blanks around " -12 " are skipped.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_text, "typed");
    EXPECT_EQ(dialog.m_signed, -12);
    EXPECT_EQ(dialog.m_short, "wxyz");
    EXPECT_EQ(dialog.m_float, 2.5f);
    EXPECT_EQ(dialog.m_unsigned, 70000u);
    EXPECT_EQ(dialog.m_double, 0.001);
    EXPECT_EQ(dialog.m_check, FALSE);
    EXPECT_EQ(dialog.m_combo, "Soul");
    EXPECT_EQ(user.Problems(), "");
}

// Each refusal stops the exchange at its control: members before it are
// new, a refused text member holds the refused text, a refused number
// keeps its value, members after it are untouched.
TEST_F(DataExchangeTest, RefusalsAndThePartialExchange)
{
    struct Case {
        int control;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {11, "abc", "Please enter an integer."},
        {12, "toolong", "Please enter no more than 4 characters."},
        {13, "x1", "Please enter a number."},
        {14, "-3", "Please enter a positive integer."},
        {14, "18446744073709551617", "Please enter a positive integer."},
        {11, "18446744073709551617", "Please enter an integer."},
        {15, "", "Please enter a number."},
        {17, "bipdx", "Please enter no more than 4 characters."},
    };
    // Each case builds its own presenter, and that presenter, not the fixture's user, serves this
    // iteration's dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        HeadlessPresenter player;
        ScopedPresenter scoped(player);
        ExchangeDialog dialog;
        int focus = 0;
        player.ExpectDialog()
            .Type(10, "new")
            // Set as the control's text: the edit's own limit would stop typing.
            .Inspect([&](CDialog& d) { d.GetDlgItem(c.control)->SetWindowText(c.typed); })
            .Click(16)
            .Enter() // OK: refused, the dialog stays open
            .Inspect([&](CDialog& d) { focus = d.GetFocusId(); })
            .Escape();
        // This queues the answer for the single message box that the refusal shows.
        player.AnswerMessageBox();
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(player.Problems(), "");
        ASSERT_EQ(player.MessageBoxTexts().size(), 1u);
        EXPECT_EQ(player.MessageBoxTexts()[0], c.message);
        // The message box is the second thing shown, after the dialog itself.
        EXPECT_EQ(player.Shown().at(1).caption, "Project Travik");
        // After a refusal, the focus sits on the refused control.
        EXPECT_EQ(focus, c.control);

        EXPECT_EQ(dialog.m_text, "new");
        // m_signed stays 5 in every case. Control 11 is either refused, which keeps its number, or
        // comes after the refused control.
        EXPECT_EQ(dialog.m_signed, 5);
        EXPECT_EQ(dialog.m_short, c.control == 12 ? "toolong" : "abcd");
        EXPECT_EQ(dialog.m_float, 0.01f);
        EXPECT_EQ(dialog.m_unsigned, 7u);
        EXPECT_EQ(dialog.m_double, 0.5);
        // Control 16 comes before control 17, so only the combo box case reaches the click on 16
        // and takes it back.
        EXPECT_EQ(dialog.m_check, c.control == 17 ? FALSE : TRUE) << "a control after the refused one changed";
        EXPECT_EQ(dialog.m_combo, c.control == 17 ? "bipdx" : "BIP");
    }
}

TEST_F(DataExchangeTest, TakingBackLeavesFailedNumbersAsTyped)
{
    ExchangeDialog dialog;
    BOOL result = TRUE;
    CString shownAfter;
    // UpdateData(TRUE) is called directly while the dialog is open. It returns FALSE, and the
    // control keeps the text as typed instead of being rewritten from m_signed.
    user.ExpectDialog()
        .Type(11, "seven")
        .Inspect([&](CDialog& d) { result = d.UpdateData(TRUE); })
        .Read(11, shownAfter)
        .Escape();
    user.AnswerMessageBox();
    dialog.DoModal();
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(shownAfter, "seven");
    EXPECT_EQ(dialog.m_signed, 5);
}

TEST_F(DataExchangeTest, ComboBoxFillingAndTheEditField)
{
    ExchangeDialog dialog;
    // This text begins no entry, so nothing is selected (-1). The edit field shows the text
    // unchanged.
    dialog.m_combo = "nothing like it";
    std::vector<CString> entries;
    int selection = 0;
    // The entries and the selection are read before SelectComboEntry changes them.
    user.ExpectDialog()
        .Inspect([&](CDialog& d) {
            auto* combo = dynamic_cast<CComboBox*>(d.GetDlgItem(17));
            ASSERT_NE(combo, nullptr);
            entries = combo->Entries();
            selection = combo->GetCurSel();
        })
        .SelectComboEntry(17, "DeLa")
        .Enter();
    dialog.DoModal();
    const std::vector<CString> sorted = {"antr", "bipd", "deca", "DeLa", "devc", "fog ", CString("\xFF\xFF\xFF\xFF")};
    EXPECT_EQ(entries, sorted);
    EXPECT_EQ(selection, -1);
    EXPECT_EQ(user.Shown().at(0).Text(17), "nothing like it");
    // The selected entry comes back with its own case, not lowered.
    EXPECT_EQ(dialog.m_combo, "DeLa");
}

// An empty text would begin every entry; it must not come back as one.
TEST_F(DataExchangeTest, EmptyComboTextSelectsNothing)
{
    // An empty m_combo must leave the edit field empty instead of selecting the first entry.
    ExchangeDialog dialog;
    dialog.m_combo = "";
    user.ExpectDialog().Enter();
    dialog.DoModal();
    EXPECT_EQ(user.Shown().at(0).Text(17), "");
    EXPECT_EQ(dialog.m_combo, "");
    EXPECT_EQ(user.Problems(), "");
}

TEST_F(DataExchangeTest, LimitsOnTyping)
{
    ExchangeDialog dialog;
    CString edit, combo;
    // Each control is read before Escape, so no exchange back touches what was typed.
    user.ExpectDialog().Type(12, "123456789").Type(17, "123456789").Read(12, edit).Read(17, combo).Escape();
    dialog.DoModal();
    EXPECT_EQ(edit, "1234");       // the edit takes the limit of DDV_MaxChars
    EXPECT_EQ(combo, "123456789"); // a combo box does not
}

TEST_F(DataExchangeTest, CheckValuesOutsideTheStatesShowUnchecked)
{
    ExchangeDialog dialog;
    // 7 is neither checked nor unchecked. It shows as unchecked, and OK writes BST_UNCHECKED back.
    dialog.m_check = 7;
    user.ExpectDialog().Enter();
    dialog.DoModal();
    EXPECT_EQ(dialog.m_check, BST_UNCHECKED);
}

} // namespace
