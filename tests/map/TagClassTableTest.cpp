/*
 * Tests the global table of tag class codes filled by FillTagClassTable. It checks that the table
 * is blank before filling and that its first kFilledClassRows rows then hold distinct four-byte
 * codes with names. It also checks the exact code and name of every row, in order. Finally it
 * checks that filling again leaves all cells as they were, including cells the fill never writes.
 */
#include "map/MapState.h"
#include "map/TagClassTable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace {
using travik::test::WorkDirTest;

class TagClassTableTest : public WorkDirTest {};

TEST_F(TagClassTableTest, EmptyUntilFilledThenHoldsEightyDistinctFourCharacterCodes)
{
    // Every row is blank before the first fill, so the fill is the only thing that writes these
    // cells.
    for (int row = 0; row < kClassTableRows; ++row) EXPECT_TRUE(g_TagClasses[row][0].IsEmpty());

    FillTagClassTable();
    std::set<std::string> codes;
    // Each filled row has a four-byte code in column 0 and a name in column 1, while column 2
    // stays empty.
    for (int row = 0; row < kFilledClassRows; ++row) {
        EXPECT_EQ(g_TagClasses[row][0].GetLength(), 4) << row;
        EXPECT_FALSE(g_TagClasses[row][1].IsEmpty()) << row;
        EXPECT_TRUE(g_TagClasses[row][2].IsEmpty()) << row;
        // The raw bytes are collected so that the 0xFF code and codes with trailing blanks are
        // counted as stored.
        codes.insert(g_TagClasses[row][0].Bytes());
    }
    // Eighty distinct codes means no code is repeated among the filled rows.
    EXPECT_EQ(codes.size(), 80u);
    // Rows past the filled ones are left blank in all three columns.
    for (int row = kFilledClassRows; row < kClassTableRows; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_TRUE(g_TagClasses[row][col].IsEmpty()) << row;
}

// Every row, in order: codes keep their case and trailing blanks, and the
// last is four 0xFF bytes.
TEST_F(TagClassTableTest, EveryRowHoldsItsCodeAndName)
{
    FillTagClassTable();
    struct Row {
        std::string code;
        const char* name;
    };
    const Row rows[] = {
        {"actr", "Actor"}, {"actv", "Actor Variant"}, {"ant!", "Antenna"}, {"antr", "Animation Trigger"},
        {"bipd", "Biped"}, {"bitm", "Bitmap"}, {"coll", "Collision Model"}, {"colo", "Color Group"},
        {"cont", "Contrail"}, {"ctrl", "Control"}, {"deca", "Decal"}, {"DeLa", "UI Item"}, {"devc", "Device Control"},
        {"devi", "Device"}, {"dobc", "Detail Object Collision"}, {"effe", "Effect"}, {"elec", "Lightning"},
        {"eqip", "Equipment"}, {"flag", "Flag"}, {"fog ", "Fog"}, {"font", "Font"}, {"foot", "Material Effect"},
        {"garb", "Garbage"}, {"glw!", "Glow System"}, {"grhi", "Grenade HUD Interface"}, {"hmt ", "HUD Message Text"},
        {"hud#", "HUD Number"}, {"hudg", "HUD Globals"}, {"item", "Item"}, {"itmc", "Item Collection"},
        {"jpt!", "Damage"}, {"lens", "Lens Flare"}, {"lifi", "Light Fixture"}, {"ligh", "Light"},
        {"lsnd", "Looping Sound"}, {"mach", "Machine"}, {"matg", "Game Globals"}, {"metr", "Meter"},
        {"mgs2", "Light Volume"}, {"mod2", "Model (PC)"}, {"mode", "Model (Xbox)"}, {"mply", "Multiplayer Scenario"},
        {"obje", "Object"}, {"part", "Particle"}, {"pctl", "Particle System"}, {"phys", "Physics"},
        {"plac", "Placeholder"}, {"pphy", "Point Physics"}, {"proj", "Projectile"},
        {"rain", "Weather Particle System"}, {"sbsp", "Structure BSP"}, {"scen", "Scenery"},
        {"scex", "Shader Transparency Chicago Extended"}, {"schi", "Shader Transparency Chicago"},
        {"scnr", "Scenario"}, {"senv", "Shader Environment"}, {"sgla", "Shader Transparency Glass"},
        {"shdr", "Shader"}, {"sky ", "Sky"}, {"smet", "Shader Transparency Meter"}, {"snd!", "Sound"},
        {"snde", "Sound Environment"}, {"soso", "Shader Model"}, {"sotr", "Shader Transparency Generic"},
        {"Soul", "UI Item Collection"}, {"spla", "Shader Transparency Plasma"}, {"ssce", "Sound Scenery"},
        {"str#", "String List"}, {"swat", "Shader Transparency Water"}, {"tagc", "Tag Collection"},
        {"trak", "Camera Track"}, {"udlg", "Unit Dialog"}, {"unhi", "Unit HUD Interface"}, {"unit", "Unit"},
        {"ustr", "Unicode String List"}, {"vehi", "Vehicle"}, {"weap", "Weapon"}, {"wind", "Wind"},
        {"wphi", "Weapon HUD Interface"}, {std::string(4, '\xFF'), "Nulled Out"},
    };
    // Ties the length of this list to the table at compile time, so the two cannot drift apart
    // without a build error.
    static_assert(std::size(rows) == kFilledClassRows);
    for (int row = 0; row < kFilledClassRows; ++row) {
        // Compares bytes so that case, trailing blanks and the 0xFF bytes all count.
        EXPECT_EQ(g_TagClasses[row][0].Bytes(), rows[row].code) << row;
        EXPECT_EQ(g_TagClasses[row][1], rows[row].name) << row;
    }
}

TEST_F(TagClassTableTest, FillingAgainChangesNothingAndTouchesNoOtherCell)
{
    // Sets a cell the fill does not write and a row past the filled ones, to check that filling
    // leaves both alone.
    g_TagClasses[5][2] = "keep";
    g_TagClasses[90][0] = "left";
    FillTagClassTable();
    // Takes a snapshot after the first fill; the second fill must reproduce every one of the cells
    // exactly.
    CString before[kClassTableRows][3];
    for (int r = 0; r < kClassTableRows; ++r)
        for (int c = 0; c < 3; ++c) before[r][c] = g_TagClasses[r][c];
    FillTagClassTable();
    for (int r = 0; r < kClassTableRows; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(g_TagClasses[r][c], before[r][c]);
    EXPECT_EQ(g_TagClasses[5][2], "keep");
    EXPECT_EQ(g_TagClasses[90][0], "left");
}
} // namespace
