// Every writing operation run through the dialogs while the file system
// fails under it: writes cut short after k bytes (a full disk) at every
// boundary, failed reads, flushes and closes, a map replaced or deleted
// after it was opened, a file-size limit and a small file system. For each
// case: nothing says success after a failure, the failure names the file,
// and no byte of the map outside the operation's target changes.
#include "directinject/DirectInjectDialog.h"
#include "map/MapFiles.h"
#include "map/MapLoad.h"
#include "map/MapState.h"
#include "messagebox/MessageDialog.h"
#include "platform/FileStream.h"
#include "platform/ScratchFolder.h"
#include "platform/headless/HeadlessPresenter.h"
#include "res/ResourceIds.h"
#include "tagcontrols/MetadataFiles.h"
#include "tagcontrols/TagInfo.h"
#include "tests/support/AppShellFixture.h"
#include "tests/support/MapBuilder.h"
#include "tests/support/TestEnvironment.h"
#include "tools/ExportDialog.h"
#include "tools/HaloMapInfo.h"
#include "tools/OptionsDialog.h"
#include "tools/StringIndexDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace travik::test;
using Kind = CFileStream::Fault::Op;

namespace {

// The texts the user is shown, gathered in one place so that a reworded
// message is changed here only.
namespace says {
// All three write-failure texts are the same today. Each operation has its own name so that any
// one can be reworded without touching the others.
const std::string kMapWriteFailed =
    "Writing to the map file 'test.map' failed. The change may be only partly written.";
const std::string kInjectWriteFailed =
    "Writing to the map file 'test.map' failed. The change may be only partly written.";
const std::string kDirectWriteFailed =
    "Writing to the map file 'test.map' failed. The change may be only partly written.";
// kReplaced is the text for a different file now at the path (RefusesAnotherMap). kChanged is the
// text for the same file with new content (RefusesAChangeInPlace).
const std::string kReplaced = "The map file 'test.map' is no longer the file that was opened: it was replaced, moved "
                              "or deleted. Nothing was written. Close the map and open it again.";
const std::string kChanged = "The map file 'test.map' was changed by another program since the editor loaded it. "
                             "Nothing was written. Close the map and open it again.";
const std::string kLogFailed =
    "The log file 'Log.txt' could not be written. The editor goes on without a complete log.";
// The tail is appended after the fixed sentence, and every tail here starts with a space. For
// example, ReadFailed("test.map", " Nothing was written.").
std::string ReadFailed(const std::string& file, const std::string& tail)
{
    return "The file '" + file + "' could not be read: the file system reported an error." + tail;
}
// A file written whole that failed, the system's reason given, and what
// became of the older file.
std::string NotWritten(const std::string& what, const std::string& file, const std::string& reason,
                       const std::string& tail)
{
    // For example, ("data file", "saved.meta.data", kNoSpace, kPairKept) gives "The data file
    // 'saved.meta.data' could not be written (No space left on device). Metadata was not saved;
    // the files of that name are as they were."
    return "The " + what + " '" + file + "' could not be written (" + reason + ")." + tail;
}
// written lists the fields finished before the failure, "nothing" when the first write failed.
// inPart lists the fields that may be half written.
std::string Partial(const std::string& written, const std::string& inPart)
{
    return "Writing to the map file 'test.map' failed. The change may be only partly written. Written before the "
           "failure: " + written + ". Perhaps written in part: " + inPart + ".";
}
// These are the standard system texts for ENOSPC and EIO, the two error codes Sweep injects.
const std::string kNoSpace = "No space left on device";
const std::string kIo = "Input/output error";
// These tails tell the user what became of the older file after a whole-file write failed.
const std::string kPairKept = " Metadata was not saved; the files of that name are as they were.";
const std::string kExportKept = " Nothing was exported; the file of that name is as it was.";
const std::string kSettingsKept = " The settings were not saved; the file of that name is as it was.";
} // namespace says

// messages holds the text of every "Message" box, in the order shown. map holds test.map's bytes
// after the run, and stays empty if the file no longer exists.
struct Result {
    std::vector<std::string> messages;
    std::string map;
};

// A region is a half-open byte range of the map that an operation may change. Every byte outside
// all regions must stay as it was.
struct Region {
    uint32_t from, to; // [from, to) of the map file
};

// One fault and what the user must be told once it strikes: one of the texts.
struct FaultSpot {
    // The kind selects which file operation (write, sync, close or read) fails, and file selects
    // which file it fails on.
    Kind kind;
    std::string file;
    // A run passes if any one of these texts was shown. A text ending in '*' only has to match the
    // start of a message, for messages whose end varies.
    std::vector<std::string> told;  // a text ending in '*' is the start of one
    // Boundaries drops every k at or above this value. DirectInject sets 2, so only its first two
    // closes of Temp.data are failed.
    int64_t firstCases = INT64_MAX; // only the first k that count (a later one strikes a read-only close)
};

struct Operation {
    std::string name;
    // prepare runs after Fresh and before the fault is armed, so nothing it does is counted or
    // failed.
    std::function<void()> prepare;                        // with the map loaded, before the fault
    std::function<void(headless::HeadlessPresenter&)> run; // queues the user's steps and runs the dialog
    // targets receives the fresh map's layout and returns the byte ranges the operation is allowed
    // to change.
    std::function<std::vector<Region>(const MapLayout&)> targets;
    std::vector<FaultSpot> faults;
    // When success is set, it is the exact text of the one message a run without a fault shows. No
    // run with a fault may show it.
    std::string success; // empty: success says nothing
    // What else must hold after a run (the files it wrote): "" when it does.
    std::function<std::string(const Result&, bool faulted)> check = nullptr;
};

// The map has three tags that the operations select by index. Index 0 is the bitmap tag, index 1
// is the tag with a tag reference, a null reference and a reflexive, and index 2 is the one named
// weapons\rifle.
MapBuilder FaultMap()
{
    MapBuilder map = MapBuilder::Xbox();
    map.AddTag("bitm", "levels\\test\\bitmaps").MetaSize(64);
    map.AddTag("obje", "levels\\test\\object", "unit")
        .MetaSize(96)
        .TagRef(0x10, "bitm", 0)
        .NullRef(0x20, "snd!")
        .Reflexive(0x40, 2, 0x50);
    map.AddTag("weap", "weapons\\rifle", "item", "obje").MetaSize(32);
    // A 0x78 byte beside the fields the operations write.
    map.Patch(0x07, "\x78");
    return map;
}

// Where a run of k bytes or calls is cut: every k near the start and the
// end, and a spread between, so a run stays short however much is written.
std::vector<int64_t> Boundaries(int64_t total, int64_t limit)
{
    // The set removes duplicates where the three ranges overlap and returns the ks in order.
    std::set<int64_t> ks;
    for (int64_t k = 0; k < std::min<int64_t>(total, 12); ++k) ks.insert(k);
    for (int64_t k = std::max<int64_t>(0, total - 4); k < total; ++k) ks.insert(k);
    // For example, total 100 gives 0 to 11, then 96 to 99, then every sixth k from 0 to 96 (step
    // 100/16 = 6). That is 30 distinct cases.
    for (int64_t step = std::max<int64_t>(1, total / 16), k = 0; k < total; k += step) ks.insert(k);
    std::vector<int64_t> out;
    // Any k at or above the limit is dropped. The default of INT64_MAX keeps every k.
    for (int64_t k : ks)
        if (k < limit) out.push_back(k);
    return out;
}

class FaultSuite : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Each test opens its own log after the shell fixture has set up.
        OpenTestLog();
    }
    void TearDown() override
    {
        // The fault is cleared before the closes, so a fault a case left armed cannot strike them.
        CFileStream::ClearFault();
        CloseEverything();
        ShellTest::TearDown();
    }

    // A case may leave a fault that fails these closes too: what it told
    // the user was checked by the case itself.
    static void CloseEverything()
    {
        (void)g_MapFile.Close();
        (void)g_InputMapFile.Close();
        (void)g_DataFile.Close();
        (void)g_MetaFile.Close();
    }

    // A fresh map, opened and loaded as the main window does, and nothing
    // left from the case before.
    void Fresh()
    {
        // Outputs from the previous case are removed, so the checks on files that exist or on
        // their contents start from nothing.
        CloseEverything();
        for (const char* name : {"saved.meta", "saved.meta.data", "saved.meta.link", "saved.meta.data.link",
                                 "Temp.data", "export.bin", "Travik.dat"})
            std::filesystem::remove(PathOf(name));
        // The editor's change flags are reset, so a previous run cannot leave the main window
        // thinking something changed.
        g_bUpdateNameLocation = false;
        g_bTagChanged = g_bMapChanged = false;
        // m_layout keeps the built map's offsets, which targets() turns into byte ranges.
        m_layout = OpenBuiltMap(FaultMap(), "test.map");
        LoadOpenMap(nullptr);
        ASSERT_TRUE(g_MapFile.IsOpen());
    }

    // One run on a fresh map; from another folder when elsewhere is set,
    // as after a file chooser moved there.
    Result RunOnce(const Operation& op, const CFileStream::Fault* fault, bool elsewhere = false)
    {
        Fresh();
        if (op.prepare) op.prepare();
        // The working directory is saved so it can be restored before test.map is read back
        // through PathOf.
        const std::filesystem::path home = std::filesystem::current_path();
        if (elsewhere) {
            std::filesystem::create_directories(PathOf("elsewhere"));
            std::filesystem::current_path(PathOf("elsewhere"));
        }
        Result result;
        headless::HeadlessPresenter user;
        headless::ScopedPresenter active(user);
        // The fault is armed only here, after Fresh and prepare, so only the operation's own file
        // operations count toward k.
        if (fault) CFileStream::InjectFault(*fault);
        op.run(user);
        // FaultPassed is read before ClearFault. For the probe in Sweep, this value becomes the
        // total that Boundaries spreads k over.
        m_passed = fault ? CFileStream::FaultPassed() : 0;
        CFileStream::ClearFault();
        std::filesystem::current_path(home);
        for (const auto& shown : user.Shown())
            if (shown.kind == headless::ShownWindow::Dialog && shown.caption == "Message")
                result.messages.push_back(shown.Text(IDC_MESSAGE).Bytes());
        // A deleted map leaves result.map empty.
        if (std::filesystem::exists(PathOf("test.map"))) result.map = ReadFileBytes(PathOf("test.map"));
        return result;
    }

    static ::testing::AssertionResult OnlyTargetsChanged(const std::string& before, const std::string& after,
                                                         const std::vector<Region>& targets)
    {
        // The comparison runs to the longer length, so a byte present in only one version counts
        // as a change. For example, a map grown by one byte fails unless that new index is inside
        // a target, as with SaveNameMoved's end-of-file region.
        const size_t n = std::max(before.size(), after.size());
        for (size_t i = 0; i < n; ++i) {
            const bool inTarget = std::any_of(targets.begin(), targets.end(),
                                              [&](const Region& r) { return i >= r.from && i < r.to; });
            if (inTarget) continue;
            if (i >= before.size() || i >= after.size() || before[i] != after[i])
                return ::testing::AssertionFailure() << "byte " << i << " outside the target changed (sizes "
                                                     << before.size() << ", " << after.size() << ")";
        }
        return ::testing::AssertionSuccess();
    }

    void Sweep(const Operation& op)
    {
        Fresh();
        // Each RunOnce rebuilds the same map with Fresh, so every run is compared with these same
        // bytes.
        const std::string before = ReadFileBytes(PathOf("test.map"));
        const std::vector<Region> targets = op.targets(m_layout);

        // Without a fault: it succeeds, and changes its targets only.
        const Result clean = RunOnce(op, nullptr);
        if (op.success.empty()) EXPECT_EQ(clean.messages, std::vector<std::string>()) << op.name;
        else EXPECT_EQ(clean.messages, std::vector<std::string>{op.success}) << op.name;
        EXPECT_TRUE(OnlyTargetsChanged(before, clean.map, targets)) << op.name;
        if (op.check) {
            EXPECT_EQ(op.check(clean, false), "") << op.name;
        }

        for (const FaultSpot& spot : op.faults) {
            // A fault armed too far off to strike counts what passes it.
            CFileStream::Fault probe {spot.kind, spot.file, INT32_MAX, INT32_MAX, EIO};
            RunOnce(op, &probe);
            const int64_t total = m_passed;
            // A total of 0 means the operation never does this kind of operation on this file, so
            // the spot would test nothing.
            ASSERT_GT(total, 0) << op.name << ": nothing passes the fault on " << spot.file;
            for (int64_t k : Boundaries(total, spot.firstCases)) {
                // k is used both as the byte limit and as the call limit. Write faults report
                // ENOSPC, like a full disk, and the other kinds report EIO.
                CFileStream::Fault fault {spot.kind, spot.file, k, static_cast<int>(k),
                                          spot.kind == Kind::Write ? ENOSPC : EIO};
                const Result got = RunOnce(op, &fault);
                const std::string where = op.name + ", " + spot.file + " fails at " + std::to_string(k);
                // After any fault, the success text must not appear at all.
                if (!op.success.empty()) {
                    EXPECT_EQ(std::count(got.messages.begin(), got.messages.end(), op.success), 0) << where;
                }
                // A run passes when any shown message equals one of the spot's texts, or starts
                // with a text's prefix when that text ends in '*'.
                const bool told = std::any_of(got.messages.begin(), got.messages.end(), [&](const std::string& m) {
                    return std::any_of(spot.told.begin(), spot.told.end(), [&](const std::string& t) {
                        return m == t || (!t.empty() && t.back() == '*' && m.rfind(t.substr(0, t.size() - 1), 0) == 0);
                    });
                });
                EXPECT_TRUE(told) << where << "; shown: "
                                  << (got.messages.empty() ? std::string("nothing") : got.messages.back());
                // Even a run that failed halfway may change nothing outside the targets.
                EXPECT_TRUE(OnlyTargetsChanged(before, got.map, targets)) << where;
                if (op.check) {
                    EXPECT_EQ(op.check(got, true), "") << where;
                }
            }
        }
    }

    // The map replaced by a copy, or deleted, after it was loaded: the
    // operation writes nothing and says so.
    void RefusesAnotherMap(const Operation& op)
    {
        // When deleted is false, a byte-identical copy is renamed over the path, so the path now
        // names a new file with the same bytes. When deleted is true, the map is simply removed.
        for (const bool deleted : {false, true}) {
            Operation changed = op;
            // deleted is captured by value because the lambda outlives this loop iteration. op is
            // captured by reference and outlives every run.
            changed.prepare = [&, deleted]() {
                if (op.prepare) op.prepare();
                const std::string bytes = ReadFileBytes(PathOf("test.map"));
                if (deleted) {
                    std::filesystem::remove(PathOf("test.map"));
                } else {
                    WriteFileBytes(PathOf("copy.map"), bytes);
                    std::filesystem::rename(PathOf("copy.map"), PathOf("test.map"));
                }
            };
            Fresh();
            const std::string before = ReadFileBytes(PathOf("test.map"));
            // The run starts from another folder, so the refusal must hold after the current
            // directory has moved.
            const Result got = RunOnce(changed, nullptr, true);
            EXPECT_EQ(got.messages, std::vector<std::string>{says::kReplaced}) << op.name << (deleted ? " deleted" : "");
            // A deleted map leaves got.map empty, so only the replaced map is compared byte for
            // byte.
            if (!deleted) {
                EXPECT_EQ(got.map, before) << op.name;
            }
        }
    }

    // Another program changes the map where it lies, the inode kept: a
    // backup copied over it with its modification time put back, a byte
    // rewritten, bytes appended. The operation writes nothing and says so;
    // run twice on a map left alone, it is never refused.
    void RefusesAChangeInPlace(const Operation& op)
    {
        const std::string path = PathOf("test.map").string();
        for (const std::string what : {"copied over, its time kept", "rewritten", "grown"}) {
            Operation changed = op;
            std::string after;
            changed.prepare = [&]() {
                if (op.prepare) op.prepare();
                WaitPastChangeTime(path);
                // The times are read before the rewrite so the "copied over" case can put the
                // original access and modification times back.
                struct stat st {};
                ::stat(path.c_str(), &st);
                after = ReadFileBytes(path);
                // XOR with a nonzero value always changes a byte, so byte 3 always differs from
                // the loaded map.
                after[3] = static_cast<char>(after[3] ^ 0x78);
                if (what == "grown") after += "\x78";
                WriteFileBytes(path, after);
                // times[0] is the access time and times[1] the modification time. After utimensat,
                // only the content and the change time differ from the loaded file.
                const timespec times[2] = {st.st_atim, st.st_mtim};
                if (what == "copied over, its time kept") ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            };
            const Result got = RunOnce(changed, nullptr, true);
            EXPECT_EQ(got.messages, std::vector<std::string>{says::kChanged}) << op.name << ", " << what;
            // got.map must equal the changed file exactly, so nothing may be written over it.
            EXPECT_EQ(got.map, after) << op.name << ", " << what;
        }
        // The second run sees the first run's writes as the editor's own, after the reload, and
        // must succeed again.
        Operation twice = op;
        twice.run = [&op](headless::HeadlessPresenter& user) {
            op.run(user);
            // The main window reloads after a change, as between two openings.
            if (g_bTagChanged || g_bMapChanged) ReadOpenMapAndIndex(nullptr);
            g_bTagChanged = g_bMapChanged = false;
            op.run(user);
        };
        // The success text is expected twice, or no messages at all when the operation shows none
        // on success.
        const std::vector<std::string> done(op.success.empty() ? 0 : 2, op.success);
        EXPECT_EQ(RunOnce(twice, nullptr).messages, done) << op.name;
    }

    static void RunTagControls(int tag)
    {
        CTagInfo dlg;
        // The tag index picks a tag of FaultMap(), as described at FaultMap.
        dlg.SetTag(tag);
        dlg.DoModal();
    }

    // The operations. Map offsets come from the layout of FaultMap().
    Operation SaveNameInPlace()
    {
        return {"Save Changes, name in place", nullptr,
                [](headless::HeadlessPresenter& user) {
                    // The new name "weapons\gun" is 11 characters plus a terminator, 12 bytes,
                    // exactly the width of the name target.
                    user.ExpectDialog("Tag Controls")
                        .Type(IDC_TAG_NAME, "weapons\\gun")
                        .Type(IDC_IDENTIFIER, "E1230042")
                        .Click(IDC_SAVE_CHANGES)
                        .Escape();
                    RunTagControls(2);
                },
                [](const MapLayout& l) {
                    return std::vector<Region>{{l.nameOffsets[2], l.nameOffsets[2] + 12},
                                               {l.entryOffsets[2] + 0x0C, l.entryOffsets[2] + 0x10}};
                },
                {{Kind::Write, "test.map",
                  {says::Partial("nothing", "Identifier"), says::Partial("Identifier", "Tag Name")}},
                 {Kind::Sync, "test.map", {says::Partial("nothing", "Identifier, Tag Name")}}},
                ""};
    }

    Operation SaveNameMoved()
    {
        return {"Save Changes, name moved", nullptr,
                [](headless::HeadlessPresenter& user) {
                    user.ExpectDialog("Tag Controls")
                        .Type(IDC_TAG_NAME, "weapons\\rifle_with_a_longer_name")
                        .Click(IDC_UPDATE_NAME_LOCATION)
                        .Click(IDC_SAVE_CHANGES)
                        .Escape();
                    RunTagControls(2);
                },
                [](const MapLayout& l) {
                    return std::vector<Region>{{0x08, 0x0C},
                                               {l.entryOffsets[2] + 0x10, l.entryOffsets[2] + 0x14},
                                               {l.eofPosition, l.eofPosition + 33}};
                },
                {{Kind::Write, "test.map",
                  {says::Partial("nothing", "Tag Name at the EoF position"),
                   says::Partial("Tag Name at the EoF position", "EoF Position"),
                   says::Partial("Tag Name at the EoF position, EoF Position", "String Offset")}},
                 {Kind::Sync, "test.map",
                  {says::Partial("nothing", "Tag Name at the EoF position, EoF Position, String Offset")}},
                 {Kind::Read, "test.map",
                  {says::ReadFailed("test.map",
                                    " The new name was not written. The rest of the tag's entry was saved.")}}},
                ""};
    }

    Operation UpdateItem()
    {
        return {"Update Item", nullptr,
                [](headless::HeadlessPresenter& user) {
                    user.ExpectDialog("Tag Controls")
                        .Click(IDC_SCAN_METADATA)
                        .SelectTreeItem(IDC_SCANNER_TREE,
                                        [](CTreeCtrl& tree) {
                                            // The search walks each root and its direct children
                                            // only, and returns null when no item's text starts
                                            // with the offset.
                                            for (HTREEITEM r = tree.GetRootItem(); r; r = tree.GetNextSiblingItem(r))
                                                for (HTREEITEM i = tree.GetChildItem(r); i; i = tree.GetNextSiblingItem(i))
                                                    if (tree.GetItemText(i).Left(10) == "0x00000044") return i;
                                            return HTREEITEM(nullptr);
                                        })
                        .Type(IDC_SCAN_VALUE, "5")
                        .Click(IDC_UPDATE_ITEM)
                        .Escape();
                    RunTagControls(1);
                },
                [](const MapLayout& l) { return std::vector<Region>{{l.metaOffsets[1] + 0x40, l.metaOffsets[1] + 0x42}}; },
                {{Kind::Write, "test.map", {says::kMapWriteFailed}},
                 {Kind::Sync, "test.map", {says::kMapWriteFailed}},
                 {Kind::Read, "test.map",
                  {says::ReadFailed("test.map", " Nothing was written."),
                   says::ReadFailed("test.map", " The metadata was not scanned.")}}},
                ""};
    }

    Operation SaveMetadata()
    {
        // Write faults report ENOSPC and the others EIO, so either text is accepted for each file.
        const std::vector<std::string> meta{
            says::NotWritten("metadata file", "saved.meta", says::kNoSpace, says::kPairKept),
            says::NotWritten("metadata file", "saved.meta", says::kIo, says::kPairKept)};
        const std::vector<std::string> data{
            says::NotWritten("data file", "saved.meta.data", says::kNoSpace, says::kPairKept),
            says::NotWritten("data file", "saved.meta.data", says::kIo, says::kPairKept)};
        return {"Save Metadata", nullptr,
                [this](headless::HeadlessPresenter& user) {
                    user.ExpectDialog("Tag Controls").Click(IDC_SAVE_METADATA).Escape();
                    user.AnswerFile(PathOf("saved.meta").c_str());
                    RunTagControls(1);
                },
                [](const MapLayout&) { return std::vector<Region>{}; },
                {{Kind::Write, "saved.meta", meta},
                 {Kind::Sync, "saved.meta", meta},
                 {Kind::Close, "saved.meta", meta},
                 {Kind::Write, "saved.meta.data", data},
                 {Kind::Sync, "saved.meta.data", data},
                 {Kind::Close, "saved.meta.data", data},
                 {Kind::Read, "test.map", {says::ReadFailed("test.map", " Metadata was not saved.")}}},
                "Metadata saved successfully."};
    }

    // The pair written in place: each file has a second name, which must
    // see the new bytes after a save and the older ones after any failure.
    Operation SaveMetadataInPlace()
    {
        // The length of 11 keeps the embedded NUL inside olderMeta.
        const std::string olderMeta("older\x78\0meta", 11), olderData("older data\r\n");
        Operation op = SaveMetadata();
        op.name = "Save Metadata in place";
        op.prepare = [this, olderMeta, olderData]() {
            WriteFileBytes(PathOf("saved.meta"), olderMeta);
            WriteFileBytes(PathOf("saved.meta.data"), olderData);
            // The hard links give each file a second name. A save that replaced the file instead
            // of rewriting it would leave the link holding the older bytes.
            std::filesystem::create_hard_link(PathOf("saved.meta"), PathOf("saved.meta.link"));
            std::filesystem::create_hard_link(PathOf("saved.meta.data"), PathOf("saved.meta.data.link"));
        };
        // Every non-read spot also accepts the text for a put-back that failed. That text ends in
        // '*' because the path of the kept copy follows it.
        for (FaultSpot& spot : op.faults) {
            if (spot.kind == Kind::Read) continue;
            const bool meta = spot.file == "saved.meta";
            // A sync refused for the file refuses the sync of its older bytes put back too.
            spot.told.push_back(says::NotWritten(meta ? "metadata file" : "data file", spot.file, says::kIo,
                                                 " Metadata was not saved. The older bytes of '" + spot.file +
                                                     "' could not be put back: they are kept in '*"));
        }
        op.check = [this, olderMeta, olderData](const Result& got, bool faulted) -> std::string {
            const std::string meta = ReadFileBytes(PathOf("saved.meta")),
                              data = ReadFileBytes(PathOf("saved.meta.data"));
            if (ReadFileBytes(PathOf("saved.meta.link")) != meta ||
                ReadFileBytes(PathOf("saved.meta.data.link")) != data)
                return "a second name was parted from its file";
            // After a clean run, neither file may still hold its older bytes. After a faulted run,
            // both must hold them again.
            if (!faulted) return meta == olderMeta || data == olderData ? "the pair was not written" : "";
            if (meta != olderMeta || data != olderData) return "the older bytes are not back";
            for (const std::string& message : got.messages) {
                const size_t at = message.find("they are kept in '");
                if (at == std::string::npos) continue;
                // The copy's path starts after the 18 characters of "they are kept in '" and ends
                // two characters before the end of the message.
                const std::string copy = message.substr(at + 18, message.size() - at - 18 - 2);
                const bool ofData = message.find("older bytes of 'saved.meta.data'") != std::string::npos;
                const bool same = ReadFileBytes(copy) == (ofData ? olderData : olderMeta);
                // The copy is removed so a later case cannot find it.
                std::filesystem::remove(copy);
                if (!same) return "the copy " + copy + " does not hold the older bytes";
            }
            return "";
        };
        return op;
    }

    Operation InjectMetadata()
    {
        const char* refusal = " Injection will not occur.";
        return {"Inject Metadata",
                [this]() {
                    // A pair saved from the tag, its bytes changed so the inject shows.
                    ASSERT_TRUE(SaveMetadataPair("saved.meta", 1, [](const CString&) {}));
                    std::string meta = ReadFileBytes(PathOf("saved.meta"));
                    // Every byte from 0x48 on is flipped, so the injected metadata differs from
                    // what the map holds.
                    for (size_t i = 0x48; i < meta.size(); ++i) meta[i] = static_cast<char>(meta[i] ^ 0x5A);
                    WriteFileBytes(PathOf("saved.meta"), meta);
                },
                [this](headless::HeadlessPresenter& user) {
                    // "Correct Metadata" is checked when the dialog opens.
                    user.ExpectDialog("Tag Controls").Click(IDC_INJECT_METADATA).Escape();
                    user.AnswerFile(PathOf("saved.meta").c_str());
                    RunTagControls(1);
                },
                [](const MapLayout& l) {
                    // The whole loaded metadata of tag 1 may change.
                    return std::vector<Region>{{l.metaOffsets[1], l.metaOffsets[1] + uint32_t(l.LoadedMetaSize(1))}};
                },
                {{Kind::Write, "test.map", {says::kInjectWriteFailed}},
                 {Kind::Sync, "test.map", {says::kInjectWriteFailed}},
                 {Kind::Read, "saved.meta", {says::ReadFailed("saved.meta", refusal)}},
                 {Kind::Read, "saved.meta.data", {says::ReadFailed("saved.meta.data", refusal)}}},
                "Inject completed successfully."};
    }

    Operation DirectInject()
    {
        const char* none = " Nothing was injected.";
        // The scratch path is computed once, and the messages name it in full.
        const std::string scratch = ScratchFilePath("Temp.data").Bytes();
        return {"Direct inject",
                [this]() { FaultMap().Write(PathOf("second.map")); },
                [this](headless::HeadlessPresenter& user) {
                    auto& steps = user.ExpectDialog("Direct Injection").Click(IDC_OPEN_MAP);
                    user.AnswerFile(PathOf("second.map").c_str());
                    // Tag 1 is selected in both trees, the target map and the second map built
                    // from the same FaultMap().
                    steps.SelectTreeItem(IDC_INJECT_INTO_TREE, [](CTreeCtrl&) { return g_Tags[1].m_hItem2; })
                        .SelectTreeItem(IDC_GET_FROM_TREE, [](CTreeCtrl&) { return g_InputTags[1].m_hItem2; })
                        .Click(IDC_INJECT)
                        .Escape();
                    CDirectInjectDialog dlg;
                    dlg.DoModal();
                },
                [](const MapLayout& l) {
                    return std::vector<Region>{{l.metaOffsets[1], l.metaOffsets[1] + uint32_t(l.LoadedMetaSize(1))}};
                },
                {{Kind::Write, "test.map", {says::kDirectWriteFailed}},
                 {Kind::Sync, "test.map", {says::kDirectWriteFailed}},
                 {Kind::Read, "test.map",
                  {says::ReadFailed("test.map", none), says::ReadFailed("test.map", " The second map was not opened.")}},
                 {Kind::Read, "second.map",
                  {says::ReadFailed("second.map", none), says::ReadFailed("second.map", " The second map was not opened.")}},
                 {Kind::Write, "Temp.data", {"The data file '" + scratch + "' could not be written." + none}},
                 // The first close empties the file, the second ends its writing;
                 // the third only ends a read.
                 {Kind::Close, "Temp.data",
                  {"The data file '" + scratch + "' could not be emptied or opened." + none,
                   "The data file '" + scratch + "' could not be written." + none},
                  2},
                 {Kind::Read, "Temp.data", {says::ReadFailed(scratch, none)}}},
                "Direct inject completed successfully."};
    }

    Operation MapInfo()
    {
        return {"Map Info", nullptr,
                [](headless::HeadlessPresenter& user) {
                    user.ExpectDialog("Map Info")
                        .Type(IDC_MAPINFO_VERSION, "7")
                        .Type(IDC_MAPINFO_MAP_NAME, "edited")
                        .Click(IDC_MAPINFO_SAVE)
                        .Escape();
                    CHaloMapInfo dlg;
                    dlg.DoModal();
                },
                [](const MapLayout&) { return std::vector<Region>{{0x04, 0x06}, {0x20, 0x40}}; },
                {{Kind::Write, "test.map",
                  {says::Partial("nothing", "Map Version"), says::Partial("Map Version", "Map Name")}},
                 {Kind::Sync, "test.map", {says::Partial("nothing", "Map Version, Map Name")}}},
                ""};
    }

    Operation StringIndex()
    {
        return {"String index editor", nullptr,
                [](headless::HeadlessPresenter& user) {
                    user.ExpectDialog("String Index Editor")
                        .Type(IDC_STRINGINDEX_END, "6")
                        .Click(IDC_STRINGINDEX_LOAD)
                        .Type(IDC_STRINGINDEX_TEXT, "LEVELS")
                        .Click(IDC_STRINGINDEX_UPDATE)
                        .Escape();
                    CStringIndexDialog dlg;
                    dlg.DoModal();
                },
                [](const MapLayout& l) { return std::vector<Region>{{l.nameOffsets[0], l.nameOffsets[0] + 6}}; },
                {{Kind::Write, "test.map", {says::Partial("nothing", "the text")}},
                 {Kind::Sync, "test.map", {says::Partial("nothing", "the text")}}},
                ""};
    }

    Operation Export(int button, const char* name)
    {
        const std::vector<std::string> failed{says::NotWritten("file", "export.bin", says::kNoSpace, says::kExportKept),
                                              says::NotWritten("file", "export.bin", says::kIo, says::kExportKept)};
        return {name, nullptr,
                [button](headless::HeadlessPresenter& user) {
                    user.ExpectDialog("Export...").Click(button).Escape();
                    user.AnswerFile("export.bin");
                    CExportDialog dlg;
                    dlg.DoModal();
                },
                [](const MapLayout&) { return std::vector<Region>{}; },
                {{Kind::Write, "export.bin", failed},
                 {Kind::Sync, "export.bin", failed},
                 {Kind::Close, "export.bin", failed},
                 {Kind::Read, "test.map", {}}},
                ""};
    }

    Operation Options()
    {
        const std::vector<std::string> failed{
            says::NotWritten("file", "Travik.dat", says::kNoSpace, says::kSettingsKept),
            says::NotWritten("file", "Travik.dat", says::kIo, says::kSettingsKept)};
        return {"Options", nullptr,
                [](headless::HeadlessPresenter& user) {
                    user.ExpectDialog("Options").Click(IDC_OPTIONS_SAVE).Escape();
                    COptionsDialog dlg;
                    dlg.DoModal();
                },
                [](const MapLayout&) { return std::vector<Region>{}; },
                {{Kind::Write, "Travik.dat", failed},
                 {Kind::Sync, "Travik.dat", failed},
                 {Kind::Close, "Travik.dat", failed}},
                ""};
    }

    // m_layout is set by Fresh and read by the targets in Sweep.
    MapLayout m_layout;
    // m_passed is set by RunOnce and read by Sweep's probe.
    int64_t m_passed = 0;
};

TEST_F(FaultSuite, TagControlsWritesUnderEveryFault)
{
    Sweep(SaveNameInPlace());
    Sweep(SaveNameMoved());
    Sweep(UpdateItem());
}

TEST_F(FaultSuite, MetadataFilesUnderEveryFault)
{
    Sweep(SaveMetadata());
    Sweep(SaveMetadataInPlace());
    Sweep(InjectMetadata());
}

TEST_F(FaultSuite, DirectInjectUnderEveryFault)
{
    Sweep(DirectInject());
}

TEST_F(FaultSuite, ToolDialogsUnderEveryFault)
{
    Sweep(MapInfo());
    Sweep(StringIndex());
    Sweep(Options());
}

TEST_F(FaultSuite, ExportsUnderEveryFault)
{
    // The read spot is the last spot of each export, so faults.back() is the one that gets its
    // text here.
    for (const Operation& op : {Export(IDC_EXPORT_HEADER, "Export header"), Export(IDC_EXPORT_INDEX, "Export index")}) {
        Operation checked = op;
        // A failed read of the map exports nothing, and says which file.
        checked.faults.back().told = {says::ReadFailed("test.map", " Nothing was exported.")};
        Sweep(checked);
    }
}

TEST_F(FaultSuite, AReplacedOrDeletedMapIsRefused)
{
    // Only the operations that write the map are run here. Save Metadata, the exports and Options
    // leave it alone.
    for (const Operation& op : {SaveNameInPlace(), SaveNameMoved(), UpdateItem(), InjectMetadata(), DirectInject(),
                                MapInfo(), StringIndex()})
        RefusesAnotherMap(op);
}

TEST_F(FaultSuite, AMapChangedInPlaceByAnotherProgramIsRefused)
{
    for (const Operation& op : {SaveNameInPlace(), SaveNameMoved(), UpdateItem(), InjectMetadata(), DirectInject(),
                                MapInfo(), StringIndex()})
        RefusesAChangeInPlace(op);
}

TEST_F(FaultSuite, AFailedCloseOfTheMapIsLoggedAsFailed)
{
    Fresh();
    // A k of 0 fails the very first close of the map.
    CFileStream::InjectFault({Kind::Close, "test.map", 0, 0, EIO});
    CloseMapFile();
    CFileStream::ClearFault();
    const std::string log = CloseAndReadLog();
    // A failed close must be logged as unsuccessful, never as successful.
    EXPECT_NE(log.find("\tMapFile closed unsuccessfully.\r\n"), std::string::npos);
    EXPECT_EQ(log.find("\tMapFile closed successfully."), std::string::npos);
}

// The log is no operation's output: a log that cannot be written stops
// none of them, and changes nothing in the map beyond their targets. The
// user is told of the log as the main window tells it, then of the result.
TEST_F(FaultSuite, ALogThatCannotBeWrittenStopsNoOperation)
{
    // Log failures are reported through ShowMessage, so they appear among the Message boxes that
    // RunOnce gathers.
    SetLogFailureReporter(&ShowMessage);
    for (const Operation& op : {SaveMetadata(), DirectInject()}) {
        Fresh();
        const std::string before = ReadFileBytes(PathOf("test.map"));
        // A k of 0 fails the first write to the log, and 40 fails after 40 bytes have been
        // written.
        for (const int64_t k : {0, 40}) {
            // A run of its own: the log opened afresh, no failure told yet.
            OpenTestLog();
            ResetLogFailureReport();
            CFileStream::Fault fault {Kind::Write, "Log.txt", k, 0, ENOSPC};
            const Result got = RunOnce(op, &fault);
            // The log failure is told first, then the operation's success, and nothing else.
            EXPECT_EQ(got.messages, (std::vector<std::string>{says::kLogFailed, op.success})) << op.name << " " << k;
            EXPECT_TRUE(OnlyTargetsChanged(before, got.map, op.targets(m_layout))) << op.name;
        }
    }
}

TEST_F(FaultSuite, AMapWhoseReadsFailIsNotShownAsLoaded)
{
    // What a whole load reads, counted by a fault too far off to strike.
    Fresh();
    CloseMapFile();
    // This probe counts the bytes a whole open and load reads from the map.
    CFileStream::InjectFault({Kind::Read, "test.map", INT32_MAX, 0, EIO});
    g_strMapFileName = "test.map";
    OpenMapFile();
    LoadOpenMap(nullptr);
    const int64_t total = CFileStream::FaultPassed();
    CFileStream::ClearFault();
    CloseMapFile();
    // Requiring more than 0x20 keeps 0x10, total/2 and total - 1 above the first k and apart from
    // each other.
    ASSERT_GT(total, 0x20);
    for (const int64_t k : {int64_t(0), int64_t(0x10), total / 2, total - 1}) {
        headless::HeadlessPresenter user;
        headless::ScopedPresenter active(user);
        // The map is opened through the menu. The Message box for the read failure is expected and
        // closed with Escape.
        user.ExpectDialog("Project Travik").Menu(ID_FILE_OPEN_MAPFILE).Escape();
        user.AnswerFile("test.map");
        user.ExpectDialog("Message").Escape();
        CFileStream::InjectFault({Kind::Read, "test.map", k, 0, EIO});
        RunProgram();
        CFileStream::ClearFault();
        ASSERT_GE(user.Shown().size(), 3u) << k;
        // The read-failure text must be the third window shown.
        EXPECT_EQ(user.Shown()[2].Text(IDC_MESSAGE),
                  says::ReadFailed("test.map", " The map was not opened.").c_str()) << k;
        EXPECT_FALSE(g_MapFile.IsOpen()) << k;
        // Close must return true even though the map was not left open.
        EXPECT_TRUE(g_MapFile.Close());
        // The log is reopened for the next round.
        OpenTestLog();
    }
}

// The limit is set in a child: the whole test process must not inherit it.
// The child's exit status is the number of failed checks.
template <typename Body>
int InChild(Body body)
{
    // The body runs only in the forked child. Its return value, a count of failed checks, becomes
    // the child's exit status.
    const pid_t pid = ::fork();
    if (pid == 0) {
        int failed = 0;
        try {
            failed = body();
        } catch (...) {
            // A thrown exception gives 100, and a child that did not exit normally gives 200, so
            // neither can pass as 0.
            failed = 100;
        }
        ::_exit(failed);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(FaultSuite, AFileSizeLimitFailsExportsAndSavesAloud)
{
    Fresh();
    const int failed = InChild([&]() {
        ::signal(SIGXFSZ, SIG_IGN);
        // The first limit is 1000 bytes.
        struct rlimit limit {1000, 1000};
        // A status of 50 means the limit could not be set.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 50;
        int bad = 0;
        {
            headless::HeadlessPresenter user;
            headless::ScopedPresenter active(user);
            user.ExpectDialog("Export...").Click(IDC_EXPORT_HEADER).Escape();
            user.AnswerFile("export.bin");
            user.ExpectDialog("Message").Escape();
            CExportDialog dlg;
            dlg.DoModal();
            if (user.Shown().size() < 3 ||
                user.Shown()[2].Text(IDC_MESSAGE) !=
                    says::NotWritten("file", "export.bin", "File too large", says::kExportKept).c_str())
                ++bad;
        }
        // The tag's metadata file runs past a lower limit.
        limit = {60, 60};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<CString> told;
        // Tag 1's metadata size of 96 runs past the 60-byte limit. SaveMetadataPair must therefore
        // return false, and a true result counts as a failure.
        if (SaveMetadataPair("small.meta", 1, [&](const CString& t) { told.push_back(t); })) ++bad;
        if (told != std::vector<CString>{
                        says::NotWritten("metadata file", "small.meta", "File too large", says::kPairKept).c_str()})
            ++bad;
        return bad;
    });
    EXPECT_EQ(failed, 0);
}

TEST_F(FaultSuite, AFullSmallFileSystemFailsExportsAloud)
{
    Fresh();
    std::filesystem::create_directories(PathOf("small"));
    const std::string small = PathOf("small").string();
    const int failed = InChild([&]() {
        // A mount of its own, seen by this child only.
        if (::unshare(CLONE_NEWNS) != 0) return 77;
        // Mounts are made private, so the tmpfs below is not passed on to other mount namespaces.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        // The tmpfs mounted here holds only 8k.
        if (::mount("travik-small", small.c_str(), "tmpfs", 0, "size=8k") != 0) return 77;
        // Filled to the last byte, so the next write finds no room.
        std::string filler(64 * 1024, 'f');
        // The 64 KiB filler is far larger than the 8k file system, so fwrite stops when it is
        // full. Its short count is not checked.
        FILE* fill = std::fopen((small + "/filler").c_str(), "wb");
        if (!fill) return 78;
        std::fwrite(filler.data(), 1, filler.size(), fill);
        std::fclose(fill);
        int bad = 0;
        headless::HeadlessPresenter user;
        headless::ScopedPresenter active(user);
        user.ExpectDialog("Export...").Click(IDC_EXPORT_HEADER).Escape();
        user.AnswerFile((small + "/export.bin").c_str());
        user.ExpectDialog("Message").Escape();
        CExportDialog dlg;
        dlg.DoModal();
        if (user.Shown().size() < 3 ||
            user.Shown()[2].Text(IDC_MESSAGE) !=
                says::NotWritten("file", "export.bin", says::kNoSpace, says::kExportKept).c_str())
            ++bad;
        ::umount(small.c_str());
        return bad;
    });
    // Status 77 comes only from the setup steps above.
    if (failed == 77) GTEST_SKIP() << "no small file system: this machine does not let the test mount a tmpfs";
    EXPECT_EQ(failed, 0);
}

} // namespace
