// The hex and float converter and the reflexive calculator, as a user
// drives them: the texts each button leaves in the edit boxes.
#include "res/ResourceIds.h"
#include "tests/support/AppShellFixture.h"
#include "tests/support/ToolTestFixture.h"
#include "tools/HexFloatDialog.h"
#include "tools/ReflexiveConverterDialog.h"

#include <gtest/gtest.h>

using namespace travik::test;

namespace {

using ConverterTest = ToolDialogTest;

// Types the decimal and hex texts, presses a button and reads both boxes.
struct HexFloatCase {
    // Text handed to SCOPED_TRACE, so a failure names the row of the table it came from.
    const char* what;
    const char* decimal; // null: left as it is
    // As with the decimal, null leaves the hex box untouched; an empty string is still typed, so
    // it clears the box.
    const char* hex;
    // The control clicked, either IDC_HEXFLOAT_TO_HEX or IDC_HEXFLOAT_TO_FLOAT.
    int button;
    const char* decimalAfter;
    const char* hexAfter;
};

TEST_F(ConverterTest, HexFloatConversionsBothWays)
{
    // The hex texts are the IEEE 754 single-precision bits in lower case with no leading zeros:
    // 0.5 gives 3f000000, and 0 gives just "0". In every To Float row the hex box keeps what was
    // typed, capitals and stray letters included. A letter past f counts as 0, so 4g200000 reads
    // as 40200000, which is 2.5. With fewer than eight hex digits nothing is converted. Even then
    // the decimal box is rewritten from its float, which is why "1.23456789" shows as "1.23457"
    // beside an empty hex box.
    const HexFloatCase cases[] = {
        {"zero gives one digit", "0", nullptr, IDC_HEXFLOAT_TO_HEX, "0", "0"},
        {"one half", "0.5", nullptr, IDC_HEXFLOAT_TO_HEX, "0.5", "3f000000"},
        {"minus one", "-1", nullptr, IDC_HEXFLOAT_TO_HEX, "-1", "bf800000"},
        {"upper-case digits", nullptr, "3F800000", IDC_HEXFLOAT_TO_FLOAT, "1", "3F800000"},
        {"lower-case digits", nullptr, "3f800000", IDC_HEXFLOAT_TO_FLOAT, "1", "3f800000"},
        {"fewer than eight digits change nothing", "2.5", "3f8", IDC_HEXFLOAT_TO_FLOAT, "2.5", "3f8"},
        {"six significant digits shown", nullptr, "3f800001", IDC_HEXFLOAT_TO_FLOAT, "1", "3f800001"},
        {"a long decimal is shown rounded (float to hex)", "1.23456789", nullptr, IDC_HEXFLOAT_TO_HEX, "1.23457",
         "3f9e0652"},
        {"a long decimal is shown rounded (hex to float)", "1.23456789", "", IDC_HEXFLOAT_TO_FLOAT, "1.23457", ""},
        {"a character that is not a digit counts as 0", nullptr, "4g200000", IDC_HEXFLOAT_TO_FLOAT, "2.5", "4g200000"},
        {"the largest float typed in full", "3.4028235e38", nullptr, IDC_HEXFLOAT_TO_HEX, "3.40282e+38", "7f7fffff"},
    };
    // Each row builds its own HeadlessPresenter and makes it the active one through
    // ScopedPresenter for the loop body. Queued steps and the list of shown dialogs therefore
    // never carry from one row into the next.
    for (const HexFloatCase& c : cases) {
        SCOPED_TRACE(c.what);
        headless::HeadlessPresenter person;
        headless::ScopedPresenter active(person);
        CString decimal, hex;
        auto& steps = person.ExpectDialog("Hex - Float Converter");
        if (c.decimal) steps.Type(IDC_HEXFLOAT_DECIMAL, c.decimal);
        if (c.hex) steps.Type(IDC_HEXFLOAT_HEX, c.hex);
        // Read stores each box's text as it stands at that point of the run. The checks below only
        // look at these copies after DoModal has returned.
        steps.Click(c.button).Read(IDC_HEXFLOAT_DECIMAL, decimal).Read(IDC_HEXFLOAT_HEX, hex).Enter();
        CHexFloatDialog dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL); // Enter presses Close, the default button
        EXPECT_EQ(person.Problems(), "");
        EXPECT_EQ(decimal.Bytes(), c.decimalAfter);
        EXPECT_EQ(hex.Bytes(), c.hexAfter);
    }
}

// The round trip 3f800001, then "1", then 3f800000 shows the decimal box holds only six
// significant digits. The float's last bit is lost once the value is read back from that box.
TEST_F(ConverterTest, HexFloatRoundTripKeepsOnlyWhatSixDigitsHold)
{
    CString decimal, hex;
    user.ExpectDialog("Hex - Float Converter")
        .Type(IDC_HEXFLOAT_HEX, "3f800001")
        .Click(IDC_HEXFLOAT_TO_FLOAT)
        .Click(IDC_HEXFLOAT_TO_HEX)
        .Read(IDC_HEXFLOAT_DECIMAL, decimal)
        .Read(IDC_HEXFLOAT_HEX, hex)
        .Escape();
    CHexFloatDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(decimal, "1");
    EXPECT_EQ(hex, "3f800000");
    // Shown().at(0) records the dialog as it first appeared, before any step ran: decimal "0" and
    // an empty hex box.
    EXPECT_EQ(user.Shown().at(0).Text(IDC_HEXFLOAT_DECIMAL), "0");
    EXPECT_EQ(user.Shown().at(0).Text(IDC_HEXFLOAT_HEX), "");
}

// Worked flow: 0.5 first puts 3f000000 in the hex box. "abc" is then refused with one message box.
// Both boxes go back to the last accepted pair, even though 3f800000 had been typed over the hex,
// and m_fDecimal keeps 0.5.
TEST_F(ConverterTest, HexFloatRefusedDecimalPutsBothOldValuesBack)
{
    CString decimal, hex;
    user.ExpectDialog("Hex - Float Converter")
        .Type(IDC_HEXFLOAT_DECIMAL, "0.5")
        .Click(IDC_HEXFLOAT_TO_HEX)
        .Type(IDC_HEXFLOAT_DECIMAL, "abc")
        .Type(IDC_HEXFLOAT_HEX, "3f800000")
        .Click(IDC_HEXFLOAT_TO_FLOAT)
        .Read(IDC_HEXFLOAT_DECIMAL, decimal)
        .Read(IDC_HEXFLOAT_HEX, hex)
        .Escape();
    // Queues the answer for the single message box that the refusal raises.
    user.AnswerMessageBox();
    CHexFloatDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(user.MessageBoxTexts(), std::vector<CString> {"Please enter a number."});
    EXPECT_EQ(decimal, "0.5");
    EXPECT_EQ(hex, "3f000000");
    EXPECT_EQ(dlg.m_fDecimal, 0.5f);
}

struct ReflexiveCase {
    const char* what;
    const char* magic;
    const char* offset;
    const char* reflexive;
    int button;
    const char* offsetAfter;
    const char* reflexiveAfter;
};

TEST_F(ConverterTest, ReflexiveCalculatorConversions)
{
    // For To Reflexive with an odd number of offset digits, this sentence replaces the result in
    // the reflexive box.
    const char* odd = "You must have an even number of characters to perform an endian swap.";
    // Texts are hex. The reflexive is the offset plus the magic with its bytes reversed: 1234 plus
    // 40000000 is 40001234, which reads as 34120040. To Offset drops blanks, reverses and
    // subtracts in 32 bits. For example, 00000030 becomes 30000000, and 30000000 − 40000000 wraps
    // to f0000000. An empty reflexive counts as 0, so with magic 10 it gives fffffff0. A blank
    // inside the offset counts as 0: "1 23" is 1023, which shows as 2310. Three bytes stay three
    // bytes, and the magic abcd with offset 0 gives cdab.
    const ReflexiveCase cases[] = {
        {"offset to reflexive", "40000000", "1234", "", IDC_REFLEXIVE_TO_REFLEXIVE, "1234", "34120040"},
        {"reflexive with blanks to offset", "40000000", "", "34 12 00 40", IDC_REFLEXIVE_TO_OFFSET, "1234",
         "34120040"},
        {"three bytes are not padded", "0", "123456", "", IDC_REFLEXIVE_TO_REFLEXIVE, "123456", "563412"},
        {"odd digits give the message", "0", "12345", "", IDC_REFLEXIVE_TO_REFLEXIVE, "12345", odd},
        {"below the magic: the 32-bit difference", "40000000", "", "00000030", IDC_REFLEXIVE_TO_OFFSET, "f0000000",
         "00000030"},
        {"empty reflexive: 0 minus the magic", "10", "", "", IDC_REFLEXIVE_TO_OFFSET, "fffffff0", ""},
        {"odd reflexive: the message read as a number", "0", "", "123", IDC_REFLEXIVE_TO_OFFSET, "a0000a00", "123"},
        {"blanks in the offset count as 0", "0", "1 23", "", IDC_REFLEXIVE_TO_REFLEXIVE, "1 23", "2310"},
        {"lower-case magic typed becomes capitals", "abcd", "0", "", IDC_REFLEXIVE_TO_REFLEXIVE, "0", "cdab"},
    };
    // As in the hex table, each row has its own presenter, so rows share no queued steps.
    for (const ReflexiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        headless::HeadlessPresenter person;
        headless::ScopedPresenter active(person);
        CString offset, reflexive;
        person.ExpectDialog("Reflexive Calculator")
            .Type(IDC_REFLEXIVE_MAGIC, c.magic)
            .Type(IDC_REFLEXIVE_OFFSET, c.offset)
            .Type(IDC_REFLEXIVE_REFLEXIVE, c.reflexive)
            .Click(c.button)
            .Read(IDC_REFLEXIVE_OFFSET, offset)
            .Read(IDC_REFLEXIVE_REFLEXIVE, reflexive)
            .Escape();
        CReflexiveConverterDialog dlg;
        dlg.DoModal();
        EXPECT_EQ(person.Problems(), "");
        EXPECT_EQ(offset.Bytes(), c.offsetAfter);
        EXPECT_EQ(reflexive.Bytes(), c.reflexiveAfter);
    }
}

// The magic box is read before any typing, so it shows the calculator's starting text.
TEST_F(ConverterTest, ReflexiveMagicStartsAsTheMapsAndEditsStayInTheDialog)
{
    // No map: the magic is "None", which reads as 0xE.
    CString reflexive, magic, typedMagic;
    user.ExpectDialog("Reflexive Calculator")
        .Read(IDC_REFLEXIVE_MAGIC, magic)
        .Type(IDC_REFLEXIVE_OFFSET, "10")
        .Click(IDC_REFLEXIVE_TO_REFLEXIVE)
        .Read(IDC_REFLEXIVE_REFLEXIVE, reflexive)
        .Type(IDC_REFLEXIVE_MAGIC, "ff")
        .Read(IDC_REFLEXIVE_MAGIC, typedMagic)
        .Click(IDC_REFLEXIVE_TO_REFLEXIVE)
        .Escape();
    CReflexiveConverterDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(magic, "None");
    // 0x10 plus the 0xE that "None" reads as gives 0x1e.
    EXPECT_EQ(reflexive, "1e");
    // Typed lower-case letters are shown in capitals in the magic box.
    EXPECT_EQ(typedMagic, "FF");
    // The typed magic stays inside the dialog: the global still holds "None" after the dialog
    // closes.
    EXPECT_EQ(g_strMagic, "None");
}

// The Tools menu reaches both converters and the map's magic.
class ConvertersFromMenuTest : public ShellTest {};

// Opening the map through the File menu sets g_strMagic from the map's magic, 0x40000000, printed
// as eight hex digits. The calculator, opened later from the Tools menu, starts with that text.
TEST_F(ConvertersFromMenuTest, ToolsMenuOpensBothConverters)
{
    MapBuilder map = MapBuilder::Xbox();
    map.AddTag("bitm", "levels\\test\\bitmap").MetaSize(64);
    map.Magic(0x40000000);
    map.Write(PathOf("test.map"));
    CString magic;
    user.ExpectDialog("Project Travik")
        .Menu(ID_FILE_OPEN_MAPFILE)
        .Menu(ID_TOOLS_HEX_FLOAT_CONVERTER)
        .Menu(ID_TOOLS_REFLEXIVE_CALCULATOR)
        .Escape();
    // The file answer serves the Open step. The converters' dialogs are then expected in the order
    // the menu steps open them, each closed with Enter.
    user.AnswerFile("test.map");
    user.ExpectDialog("Hex - Float Converter").Enter();
    user.ExpectDialog("Reflexive Calculator").Read(IDC_REFLEXIVE_MAGIC, magic).Enter();
    // RunProgram runs the main window, which carries out every step queued above.
    RunProgram();
    EXPECT_EQ(user.Problems(), "");
    EXPECT_EQ(magic, g_strMagic);
    EXPECT_EQ(magic, "40000000");
}

} // namespace
