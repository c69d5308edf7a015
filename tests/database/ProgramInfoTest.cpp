/*
 * Exercises the program dialog model ProgramInfo against a fixture database built from the bundled
 * schema. Each test adds program nodes, points the fixture's transponder NavNode at some of their
 * slots, and builds a ProgramInfo in Insert or Edit mode for one position of that list. It then
 * drives the model as the dialog would: Initial for the starting form, optional change handlers,
 * Validate, then Store. The tests read back the TP's slot list, the stored fields and the messages
 * the fixture's prompter collected.
 */
#include "ProgramInfo.h"

#include <gtest/gtest.h>

#include <functional>

#include "ChannelDatabase.h"
#include "DatabaseFixtures.h"
#include "NavigatorModel.h"
#include "ProgramListModel.h"
#include "TestSchemas.h"

namespace cf {
namespace {

// Marks an unused entry in a node's slot list. The tests use it both as a gap that Insert may fill
// and as the padding that Store appends when the list is full.
constexpr uint32_t kFree = kDeletedSlot;

// Programs of satellite 1 in the bundled template's layout and a TP node that
// lists some of their slots.
class ProgramInfoTest : public ::testing::Test {
protected:
    // Every dialog a test creates shares this one TP node, so the changes Store makes to tp.slots
    // are what the assertions inspect. Each test sets the slots itself before building a dialog.
    ProgramInfoTest() : fx(test::BundledSchema()) {
        tp.kind = kNavTransponder;
        tp.id = 1;
        tp.tpId = 1;
        tp.hasSlotList = true;
    }

    // Returns the slot the fixture chose. The tests rely on slots being handed out as 0, 1, 2 and
    // so on, so after AddPrograms slot i holds program number i+1 named P<i>.
    int AddProgram(uint32_t tpId, uint32_t progId, const std::string& name = "P") {
        return fx.Add(kProgNode, {{"sat_id", "1"},
                                  {"tp_id", std::to_string(tpId)},
                                  {"prog_id", std::to_string(progId)},
                                  {"Service Name", name}});
    }
    void AddPrograms(int count) {
        for (int i = 0; i < count; ++i) AddProgram(1, uint32_t(i + 1), "P" + std::to_string(i));
    }
    // Reads one program field back as text, the form Store's results are compared in.
    std::string Get(int slot, const char* field) { return fx.Get(kProgNode, slot, field); }
    // Dereferences the optional without a check, so the field must exist and hold a number. It is
    // used where the raw unsigned value matters, as for a group mask with bit 31 set.
    uint32_t Number(int slot, const char* field) {
        return *fx.db.GetNodeNumber(kProgNode, slot, fx.db.FieldIndexByName(kProgNode, field, true),
                                    true);
    }
    // Position indexes tp.slots, not a program slot. The filter is the list's service filter,
    // which decides the defaults and whether the type may be changed.
    ProgramInfo Dialog(ProgramInfoMode mode, uint32_t position, int filter = kFilterAll) {
        return ProgramInfo(fx.db, mode, tp, position, filter);
    }
    // Values that pass every check, in the enabled edits of a TV program.
    static ProgramForm ValidForm(ProgramForm form) {
        // Starts from the dialog's own initial form, so fields not set here keep their loaded or
        // default values.
        form.name = "Fresh";
        form.type = kTypeTv;
        form.videoEnabled = true;
        form.videoPid = "100";
        form.audioPid = {"200", "201", "0"};
        form.pcrPid = "100";
        return form;
    }

    // Holds the database and the prompter whose collected messages the tests compare.
    test::DatabaseFixture fx;
    NavNode tp;
};

TEST_F(ProgramInfoTest, InsertEntersTheNewProgramAtItsPositionAndStoresEveryValue) {
    AddPrograms(43);
    // Only three of the 43 programs are listed, so position 1 falls between the programs at slots
    // 40 and 41.
    tp.slots = {40, 41, 42};
    ProgramInfo dialog = Dialog(ProgramInfoMode::Insert, 1);  // row 2
    ProgramForm form = ValidForm(dialog.Initial());
    form.type = kTypeRadio;
    // Radio with video PID 8191, the one value the validation cases accept for radio.
    form.videoPid = "8191";
    // Bits 31, 2 and 0; reading it back with Number checks that the top bit survives storage.
    form.groups = 0x80000005;
    form.scramble = 1;
    form.factory = 1;
    ASSERT_TRUE(dialog.Validate(form).ok);
    ASSERT_TRUE(dialog.Store(form));
    EXPECT_TRUE(fx.prompter.messages().empty());

    // The 44th program added takes the next slot, 43.
    const uint32_t added = 43;
    std::vector<uint32_t> expected = {40, added, 41, 42};
    // The three-entry list had no free entry, so Store appended kSlotGrowth free entries and the
    // shift used one of them. The result is 3 + kSlotGrowth entries, the tail all kFree.
    expected.resize(3 + kSlotGrowth, kFree);
    EXPECT_EQ(tp.slots, expected);
    EXPECT_EQ(dialog.ProgramSlot(), int(added));
    const int s = int(added);
    EXPECT_EQ(Get(s, "sat_id"), "1");
    EXPECT_EQ(Get(s, "tp_id"), "1");
    EXPECT_EQ(Get(s, "prog_id"), "44");  // the lowest free number of the TP
    EXPECT_EQ(Get(s, "Service Name"), "Fresh");
    // name_len is twice the character count: "Fresh" has 5 characters, giving 10.
    EXPECT_EQ(Get(s, "name_len"), "10");
    // Service Type 0 is radio, matching the Edit test where a stored 0 loads as kTypeRadio.
    EXPECT_EQ(Get(s, "Service Type"), "0");
    EXPECT_EQ(Get(s, "Video Pid"), "8191");
    EXPECT_EQ(Get(s, "Audio Pid1"), "200");
    EXPECT_EQ(Get(s, "Audio Pid2"), "201");
    EXPECT_EQ(Get(s, "Audio Pid3"), "0");
    EXPECT_EQ(Get(s, "audio_count"), "3");  // the declared audio PID fields
    EXPECT_EQ(Get(s, "PCR Pid"), "100");
    EXPECT_EQ(Number(s, "Favorite Group"), 0x80000005u);
    EXPECT_EQ(Get(s, "Scramble"), "1");
    EXPECT_EQ(Get(s, "Factory"), "1");
    EXPECT_EQ(Get(s, "Service ID"), "0");
    // Fields the dialog does not show come from the built-in new-program image.
    EXPECT_EQ(Get(s, "teletext_pid"), "8191");
    EXPECT_EQ(Get(s, "level"), "80");
}

TEST_F(ProgramInfoTest, InsertShiftsOnlyUpToTheFirstFreeEntry) {
    AddPrograms(4);
    struct Case {
        std::vector<uint32_t> before;
        uint32_t position;
        std::vector<uint32_t> after;  // 9 stands for the new program (slot 4)
    };
    // Each list has one kFree gap. Inserting moves the entries from the position up to the gap one
    // step right, fills the gap and leaves later entries alone. In the first case 0 and 1 shift
    // into the gap; in the last, the gap itself is filled. No growth happens, so the length stays
    // 4.
    const Case cases[] = {
        {{0, 1, kFree, 2}, 0, {9, 0, 1, 2}},
        {{0, kFree, 1, 2}, 1, {0, 9, 1, 2}},
        {{0, 1, 2, kFree}, 3, {0, 1, 2, 9}},
    };
    for (const Case& c : cases) {
        tp.slots = c.before;
        ProgramInfo dialog = Dialog(ProgramInfoMode::Insert, c.position);
        ProgramForm form = ValidForm(dialog.Initial());
        ASSERT_TRUE(dialog.Store(form));
        // ProgramSlot is optional; dereferencing it is only valid because Store succeeded.
        const uint32_t added = uint32_t(*dialog.ProgramSlot());
        std::vector<uint32_t> expected = c.after;
        for (uint32_t& e : expected)
            if (e == 9) e = added;
        EXPECT_EQ(tp.slots, expected) << "position " << c.position;
        // Removes the new node so the next case starts from the same four live programs.
        fx.db.DeleteNode(kProgNode, int(added));
    }
}

TEST_F(ProgramInfoTest, NoNewProgramMeansNothingStoredAnywhere) {
    // A TP whose 1023 program numbers are all taken.
    for (uint32_t id = 1; id <= 1023; ++id) AddProgram(1, id);
    // The listed programs are irrelevant; what matters is that the TP has no free program number
    // left.
    tp.slots = {0, 1};
    // Comparing the live count afterwards shows a failed Store created no node.
    const int live = fx.db.LiveNodeCount();
    ProgramInfo dialog = Dialog(ProgramInfoMode::Insert, 0);
    ProgramForm form = ValidForm(dialog.Initial());
    EXPECT_FALSE(dialog.Store(form));
    // Exactly one message, and the checks that follow show the failure came before any shift or
    // write.
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{kMsgNoProgramNumber});
    EXPECT_EQ(tp.slots, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(fx.db.LiveNodeCount(), live);
    EXPECT_EQ(Get(0, "Service Name"), "P");  // the program at the position is untouched
}

TEST_F(ProgramInfoTest, AFullProgramViewStoresNothing) {
    AddProgram(1, 1, "Keep");
    // Fills the program view to kMaxViewSlots nodes with programs of TP 2, leaving no room for a
    // new node. ASSERT_GE checks that each Add got a valid slot.
    for (int i = 1; i < kMaxViewSlots; ++i) ASSERT_GE(AddProgram(2, 1), 0);
    tp.slots = {0};
    ProgramInfo dialog = Dialog(ProgramInfoMode::Insert, 0);
    ProgramForm form = ValidForm(dialog.Initial());
    EXPECT_FALSE(dialog.Store(form));
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{kMsgNoRoomForProgram});
    EXPECT_EQ(tp.slots, std::vector<uint32_t>{0});
    EXPECT_EQ(Get(0, "Service Name"), "Keep");
    // Video PID 0 rather than ValidForm's 100 shows Store wrote nothing over the program at the
    // position.
    EXPECT_EQ(Get(0, "Video Pid"), "0");
}

TEST_F(ProgramInfoTest, DefaultsFollowTheServiceFilter) {
    struct Case {
        int filter;
        int type;
        bool typeEnabled;
        const char* video;
        bool videoEnabled;
    };
    // The Radio filter forces radio with video 8191 and locks both the type and the video edit.
    // The TV filter locks the type at TV but leaves the video edit open. All leaves both open.
    const Case cases[] = {
        {kFilterRadio, kTypeRadio, false, "8191", false},
        {kFilterTv, kTypeTv, false, "0", true},
        {kFilterAll, kTypeTv, true, "0", true},
    };
    for (const Case& c : cases) {
        const ProgramForm form = Dialog(ProgramInfoMode::Insert, 0, c.filter).Initial();
        // Insert starts from fixed defaults whatever program sits at the position.
        EXPECT_EQ(form.name, "New Channel");
        EXPECT_EQ(form.type, c.type) << c.filter;
        EXPECT_EQ(form.typeEnabled, c.typeEnabled) << c.filter;
        EXPECT_EQ(form.videoPid, c.video) << c.filter;
        EXPECT_EQ(form.videoEnabled, c.videoEnabled) << c.filter;
        EXPECT_EQ(form.audioPid, (std::array<std::string, 3>{"0", "0", "0"}));
        EXPECT_EQ(form.pcrPid, "0");
        EXPECT_EQ(form.serviceId, "0");
        EXPECT_EQ(form.groups, 0u);
        EXPECT_EQ(form.scramble, 0);
        EXPECT_EQ(form.factory, 0);
    }
}

TEST_F(ProgramInfoTest, EditLoadsTheStoredValuesAndTheirControlStates) {
    // The Favorite Group text 2147483650 is 0x80000002, bits 1 and 31, checked below as a mask.
    const int s = fx.Add(kProgNode, {{"sat_id", "1"},         {"tp_id", "1"},
                                     {"prog_id", "1"},        {"Service Name", "Das Erste"},
                                     {"Service Type", "0"},   {"Video Pid", "300"},
                                     {"Audio Pid1", "301"},   {"Audio Pid2", "302"},
                                     {"PCR Pid", "303"},      {"Favorite Group", "2147483650"},
                                     {"Scramble", "1"},       {"Service ID", "28106"}});
    tp.slots = {uint32_t(s)};
    ProgramForm form = Dialog(ProgramInfoMode::Edit, 0).Initial();
    EXPECT_EQ(form.name, "Das Erste");
    // The stored Service Type 0 loads as radio.
    EXPECT_EQ(form.type, kTypeRadio);
    EXPECT_EQ(form.videoPid, "300");
    EXPECT_EQ(form.audioPid, (std::array<std::string, 3>{"301", "302", "0"}));
    EXPECT_EQ(form.pcrPid, "303");
    EXPECT_EQ(form.groups, 0x80000002u);  // group 32 included
    EXPECT_EQ(form.scramble, 1);
    EXPECT_EQ(form.factory, 0);
    EXPECT_EQ(form.serviceId, "28106");
    EXPECT_TRUE(form.typeEnabled);
    EXPECT_FALSE(form.videoEnabled);  // a service ID disables the PID edits
    EXPECT_FALSE(form.audioPcrEnabled);

    // Radio only: the type list is locked, the stored video PID still shows.
    form = Dialog(ProgramInfoMode::Edit, 0, kFilterRadio).Initial();
    // Under the Radio filter only the type edit is locked; the stored video PID is loaded, not
    // replaced by 8191.
    EXPECT_FALSE(form.typeEnabled);
    EXPECT_EQ(form.videoPid, "300");
}

TEST_F(ProgramInfoTest, TypeAndServiceIdChangesSwitchThePidEdits) {
    // A TV program (type 1) with stored video PID 512 and no service ID given, so the PID edits
    // start enabled.
    const int s = fx.Add(kProgNode, {{"sat_id", "1"}, {"tp_id", "1"}, {"Video Pid", "512"},
                                     {"Service Type", "1"}});
    tp.slots = {uint32_t(s)};
    ProgramInfo dialog = Dialog(ProgramInfoMode::Edit, 0);
    ProgramForm form = dialog.Initial();
    // The typed 600 is never stored. Switching to radio overwrites it with 8191, and switching
    // back to TV restores the stored 512, not 600.
    form.videoPid = "600";
    dialog.OnTypeChanged(form, kTypeRadio);
    EXPECT_EQ(form.videoPid, "8191");
    EXPECT_FALSE(form.videoEnabled);
    dialog.OnTypeChanged(form, kTypeTv);
    EXPECT_EQ(form.videoPid, "512");  // the stored one comes back
    EXPECT_TRUE(form.videoEnabled);

    form.serviceId = "12";
    // A static call that reads only form.serviceId: 12 disables both PID groups and 0 enables them
    // again.
    ProgramInfo::OnServiceIdChanged(form);
    EXPECT_FALSE(form.videoEnabled);
    EXPECT_FALSE(form.audioPcrEnabled);
    form.serviceId = "0";
    ProgramInfo::OnServiceIdChanged(form);
    EXPECT_TRUE(form.videoEnabled);
    EXPECT_TRUE(form.audioPcrEnabled);

    // ToggleGroup flips one bit. Toggling 31 sets the top bit and the two toggles of bit 0 cancel,
    // leaving 0x80000000.
    ProgramInfo::ToggleGroup(form, 31);
    ProgramInfo::ToggleGroup(form, 0);
    ProgramInfo::ToggleGroup(form, 0);
    EXPECT_EQ(form.groups, 0x80000000u);
}

// One Validate scenario: a change applied to a valid form, the single message the prompter must
// show, and the control Validate reports as focus.
struct ValidationCase {
    const char* what;
    std::function<void(ProgramForm&)> change;
    const char* message;  // null: accepted
    ProgramControl focus;
};

TEST_F(ProgramInfoTest, ValidationRefusesWithItsMessageAndFocus) {
    // Taken together, the cases pin down the rules. Video 31 and audio 3 of 20 are refused. Video
    // 8191 passes only for radio, and 8192 is refused. Audio 2 may not be 0 while audio 3 is set,
    // and PCR 0 is refused. Letters or a minus sign give the unsigned message, and a nonzero
    // service ID skips the PID ranges. The 17-character case is 18 bytes, so the name limit counts
    // characters, not bytes.
    const ValidationCase cases[] = {
        {"empty name", [](ProgramForm& f) { f.name.clear(); }, kMsgEmptyChannelName,
         ProgramControl::ChannelName},
        {"18 characters", [](ProgramForm& f) { f.name = std::string(18, 'x'); },
         "Enter no more than 17 characters.", ProgramControl::ChannelName},
        {"17 characters", [](ProgramForm& f) { f.name = "\xC3\x9C" + std::string(16, 'x'); },
         nullptr, {}},
        {"TV with 8191", [](ProgramForm& f) { f.videoPid = "8191"; }, kMsgVideoPidTv,
         ProgramControl::VideoPid},
        {"radio with 8191", [](ProgramForm& f) { f.type = kTypeRadio; f.videoPid = "8191"; },
         nullptr, {}},
        {"radio with 8192", [](ProgramForm& f) { f.type = kTypeRadio; f.videoPid = "8192"; },
         kMsgVideoPidOther, ProgramControl::VideoPid},
        {"video 31", [](ProgramForm& f) { f.videoPid = "31"; }, kMsgVideoPidTv,
         ProgramControl::VideoPid},
        {"audio 1 of 31", [](ProgramForm& f) { f.audioPid[0] = "31"; }, kMsgAudioPid1Range,
         ProgramControl::AudioPid1},
        {"audio 2 of 0 under audio 3", [](ProgramForm& f) { f.audioPid = {"200", "0", "100"}; },
         kMsgAudioPid2Range, ProgramControl::AudioPid2},
        {"audio 2 of 8192", [](ProgramForm& f) { f.audioPid[1] = "8192"; }, kMsgAudioPid2Range,
         ProgramControl::AudioPid2},
        {"audio 3 of 20", [](ProgramForm& f) { f.audioPid[2] = "20"; }, kMsgAudioPid3Range,
         ProgramControl::AudioPid3},
        {"PCR 0", [](ProgramForm& f) { f.pcrPid = "0"; }, kMsgPcrPidRange, ProgramControl::PcrPid},
        {"video not a number", [](ProgramForm& f) { f.videoPid = "12a"; }, kMsgEnterUnsigned,
         ProgramControl::VideoPid},
        {"negative service ID", [](ProgramForm& f) { f.serviceId = "-1"; }, kMsgEnterUnsigned,
         ProgramControl::ServiceId},
        {"service ID skips the ranges", [](ProgramForm& f) { f.serviceId = "5"; f.videoPid = "9000"; },
         nullptr, {}},
    };
    AddPrograms(1);
    tp.slots = {0};
    for (const ValidationCase& c : cases) {
        // Each case must show only its own message, so earlier ones are cleared first.
        fx.prompter.clear();
        ProgramInfo dialog = Dialog(ProgramInfoMode::Edit, 0);
        // A fresh dialog and form per case keeps one case's change from leaking into the next.
        ProgramForm form = ValidForm(dialog.Initial());
        c.change(form);
        const FormCheck check = dialog.Validate(form);
        if (!c.message) {
            EXPECT_TRUE(check.ok) << c.what;
            EXPECT_TRUE(fx.prompter.messages().empty()) << c.what;
            continue;
        }
        EXPECT_FALSE(check.ok) << c.what;
        EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{c.message}) << c.what;
        // Validate reports focus as an int, so the expected control is converted for the
        // comparison.
        EXPECT_EQ(check.focus, int(c.focus)) << c.what;
    }
}

// A radio program without a service ID keeps a video PID outside the ranges
// (0 in many lists); its edit is disabled, so OK cannot refuse it.
TEST_F(ProgramInfoTest, ARadioProgramSavesWithItsDisabledVideoPid) {
    // Radio (type 0) with video PID 0 and service ID 0: the video edit starts disabled, and 0 lies
    // outside the TV range.
    const int s = fx.Add(kProgNode, {{"sat_id", "1"},        {"tp_id", "1"},
                                     {"Service Name", "BR-KLASSIK"},
                                     {"Service Type", "0"},  {"Video Pid", "0"},
                                     {"Audio Pid1", "4101"}, {"PCR Pid", "4101"},
                                     {"Service ID", "0"}});
    tp.slots = {uint32_t(s)};
    // Both the All and the Radio filter must load and save this program unchanged.
    for (int filter : {kFilterAll, kFilterRadio}) {
        fx.prompter.clear();
        ProgramInfo dialog = Dialog(ProgramInfoMode::Edit, 0, filter);
        ProgramForm form = dialog.Initial();
        EXPECT_FALSE(form.videoEnabled) << filter;
        ASSERT_TRUE(dialog.Validate(form).ok) << filter;
        EXPECT_TRUE(fx.prompter.messages().empty()) << filter;
        ASSERT_TRUE(dialog.Store(form));
        EXPECT_EQ(Get(s, "Video Pid"), "0") << "stored as it was";
    }

    // A TV program changed to radio stores 8191 whatever its video PID was.
    fx.db.SetNodeData(kProgNode, s, fx.db.FieldIndexByName(kProgNode, "Service Type", true), "1",
                      true);
    // Service Type is now 1, so Initial loads the program as TV before the switch to radio.
    ProgramInfo dialog = Dialog(ProgramInfoMode::Edit, 0);
    ProgramForm form = dialog.Initial();
    dialog.OnTypeChanged(form, kTypeRadio);
    ASSERT_TRUE(dialog.Validate(form).ok);
    ASSERT_TRUE(dialog.Store(form));
    EXPECT_EQ(Get(s, "Video Pid"), "8191");

    // Back on TV the edit is enabled and checked again.
    form = dialog.Initial();
    // Initial now reads the stored 8191. Switching to TV keeps it in the re-enabled edit, and
    // Validate refuses 8191 for TV.
    dialog.OnTypeChanged(form, kTypeTv);
    EXPECT_FALSE(dialog.Validate(form).ok);
    // The prompter was not cleared since the loop, so the latest message is taken with back().
    EXPECT_EQ(fx.prompter.messages().back(), kMsgVideoPidTv);
}

TEST_F(ProgramInfoTest, AServiceIdReplacesLowPidsAndInvalidAudioPidsStoreZero) {
    AddPrograms(1);
    tp.slots = {0};
    ProgramInfo dialog = Dialog(ProgramInfoMode::Edit, 0);
    ProgramForm form = ValidForm(dialog.Initial());
    // With a nonzero service ID, Validate rewrites PCR 0, video 31 and audio 1 of 10 to 8191 in
    // the form itself and shows no message.
    form.serviceId = "5";
    form.pcrPid = "0";
    form.videoPid = "31";
    // 9000 passes Validate under the service ID, but Store reports it and writes 0. The 40 in
    // audio 3 is stored as given.
    form.audioPid = {"10", "9000", "40"};
    ASSERT_TRUE(dialog.Validate(form).ok);
    EXPECT_EQ(form.pcrPid, "8191");
    EXPECT_EQ(form.videoPid, "8191");
    EXPECT_EQ(form.audioPid[0], "8191");
    EXPECT_TRUE(fx.prompter.messages().empty());
    ASSERT_TRUE(dialog.Store(form));
    EXPECT_EQ(fx.prompter.messages(), std::vector<std::string>{"Audio Pid2 invalid"});
    EXPECT_EQ(Get(0, "PCR Pid"), "8191");
    EXPECT_EQ(Get(0, "Audio Pid1"), "8191");
    EXPECT_EQ(Get(0, "Audio Pid2"), "0");
    EXPECT_EQ(Get(0, "Audio Pid3"), "40");
    EXPECT_EQ(Get(0, "Service ID"), "5");
}

TEST_F(ProgramInfoTest, NameLengthCountsUtf16UnitsTwice) {
    AddPrograms(1);
    tp.slots = {0};
    struct Case {
        std::string name;
        const char* length;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQ", "34"},                    // 17 characters
        {"\xC3\x84rger", "10"},                         // Ärger: 5 characters, 6 bytes
        {"\xF0\x9F\x93\xBA TV", "10"},                  // a character beyond U+FFFF: 2 units
    };
    // name_len is twice the UTF-16 unit count. 17 ASCII letters give 34. The four-byte character
    // counts as 2 units, and with " TV" that makes 5 units, giving 10.
    for (const Case& c : cases) {
        ProgramInfo dialog = Dialog(ProgramInfoMode::Edit, 0);
        ProgramForm form = ValidForm(dialog.Initial());
        form.name = c.name;
        ASSERT_TRUE(dialog.Validate(form).ok) << c.name;
        ASSERT_TRUE(dialog.Store(form));
        EXPECT_EQ(Get(0, "name_len"), c.length) << c.name;
        EXPECT_EQ(Get(0, "Service Name"), c.name);
    }
}

TEST_F(ProgramInfoTest, EditOfAMissingProgramStoresNothing) {
    AddPrograms(2);
    // Position 1 holds kFree, so Edit finds no program. ProgramSlot is empty and Initial falls
    // back to defaults, which ValidForm overrides.
    tp.slots = {0, kFree};
    ProgramInfo dialog = Dialog(ProgramInfoMode::Edit, 1);
    EXPECT_FALSE(dialog.ProgramSlot());
    ProgramForm form = ValidForm(dialog.Initial());
    EXPECT_EQ(form.name, "Fresh");
    EXPECT_FALSE(dialog.Store(form));
    // A refused Store must not write the form over some other listed program.
    EXPECT_EQ(Get(0, "Service Name"), "P0");
}

TEST_F(ProgramInfoTest, ATemplateWithoutAFieldHidesAndSkipsIt) {
    // A smaller template whose program kind lacks the video PID and group fields.
    const NodeSchema schema = test::SchemaFromText(test::kMiniTemplate);
    test::DatabaseFixture mini(schema);
    const int s = mini.Add(kProgNode, {{"sat_id", "1"}, {"tp_id", "1"}});
    tp.slots = {uint32_t(s)};
    // Built directly, because the Dialog helper is tied to the bundled fixture fx.
    ProgramInfo dialog(mini.db, ProgramInfoMode::Edit, tp, 0, kFilterAll);
    EXPECT_TRUE(dialog.HasControl(ProgramControl::ChannelName));
    EXPECT_FALSE(dialog.HasControl(ProgramControl::VideoPid));
    EXPECT_FALSE(dialog.HasControl(ProgramControl::Group));
    ProgramForm form = dialog.Initial();
    form.name = "Mini";
    // No PID field: nothing to refuse.
    ASSERT_TRUE(dialog.Validate(form).ok);
    ASSERT_TRUE(dialog.Store(form));
    EXPECT_EQ(mini.Get(kProgNode, s, "Service Name"), "Mini");
    // "Mini" has 4 characters, so name_len is 8, even in this template.
    EXPECT_EQ(mini.Get(kProgNode, s, "name_len"), "8");
}

}  // namespace
}  // namespace cf
