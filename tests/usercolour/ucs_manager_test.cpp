// The table-set manager through the exports: open, find, replace and write
// on the one set a handle keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "ucs_build_fixture.h"
#include "ucs_fixture.h"

namespace tvra::test {
namespace {

// Checks that a manager handle keeps one table set across calls: sub-command 1 opens it from an
// image, 2 finds an entry, 3 replaces an entry's data and 4 returns the whole set as an image. The
// tests open a set built by the fixture, change it or try to, then load the written image to see
// what the handle holds. Before a successful open, find and replace give 0 and the written image
// is empty. Table contents are compared from byte 34 of a payload, where the 17 * 17 * 17 * 4 =
// 19,652 table bytes begin.
std::vector<uint8_t> KeyOf(uint8_t first, uint8_t resolution = 0, uint8_t object = 0) {
    std::vector<uint8_t> key(20, 0);
    key[0] = first, key[1] = resolution, key[4] = object;
    return key;
}

class Manager {
   public:
    Manager() {
        HandleInfo info{};
        handle_ = TVRA_CreateHandle("ID_UCSSERVICE=UCSMANAGER_BUFF", &info);
    }
    ~Manager() {
        if (handle_ != nullptr) TVRA_ReleaseHandle(handle_);
    }
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    // The command goes in by address and the argument pair takes the output's place; both live on
    // this frame, which lasts until TVRA_Process returns. A null request or result is passed on as
    // it is.
    int32_t Run(int32_t subCommand, UCSRequest* request, UCSResult* result = nullptr) {
        UCSManagerArgs args{request, result};
        UCSManagerCommand command = subCommand;
        return TVRA_Process(handle_, TVRA_MODE_SUBSERVICE, &command, &args);
    }
    std::vector<uint8_t> Written() {
        UCSResult result{0, nullptr};
        const int32_t length = Run(4, nullptr, &result);
        // A length of 0, as with no set open, must not reach the copy below, where data may still
        // be null.
        if (length < 1) return {};
        const auto* data = static_cast<const uint8_t*>(result.data);
        return {data, data + length};
    }
    void* handle_ = nullptr;
};

// Copies the bytes so that they outlast later calls on the handle and its release; meant for the
// result of a find that returned 1.
std::vector<uint8_t> ResultBytes(const UCSResult& result) {
    const auto* data = static_cast<const uint8_t*>(result.data);
    return {data, data + result.size};
}

class UcsManagerTest : public FixedClockTest {
   protected:
    // Declared before the image because members are initialised in this order and the image is
    // built from both.
    const std::vector<uint8_t> a = RandomTable(41), b = RandomTable(42);
    // Entries 0, 2 and 3 share id 5 and differ in key byte 0 or 4, while entry 1 has id 6. A find
    // for id 5 with byte 4 = 3 therefore fits only entry 0, which holds a.
    const std::vector<uint8_t> image = UcsFixtureFile(
        {Table(5, KeyOf(0, 0, 3), LutPayload(a)), Table(6, KeyOf(0), Ramp(40, 1)), Table(5, KeyOf(2), LutPayload(b)),
         Table(5, KeyOf(0, 0, 4), LutPayload(b))},
        6, CtsByteOrder::Native);
};

TEST_F(UcsManagerTest, OpenKeepsTheBaseTablesWithRecordAndPreview) {
    Manager manager;
    BuildRequest open(9, 11, {0, 4}, 5);
    open.SetImage(image);
    const int32_t length = manager.Run(1, &open.request);
    ASSERT_GT(length, 0);
    const std::vector<uint8_t> written = manager.Written();
    ASSERT_EQ(written.size(), static_cast<size_t>(length));
    const UCSTableSet set = LoadedSet(written);
    // Two of the image's four tables are kept; the record, with id 101, and the preview follow
    // them as entries 2 and 3.
    ASSERT_EQ(set.Count(), 4u);
    EXPECT_EQ(set.header->directoryKind, 2u);
    EXPECT_EQ(std::vector<uint8_t>(set.entryData[0].data.begin() + 34, set.entryData[0].data.begin() + 34 + kUccmTableBytes), a)
        << "kept as they are, without adjustment";
    EXPECT_EQ(set.directory.entries[2].id, 101u);
    EXPECT_EQ(set.directory.entries[3].length, 14776u);

    // Without a preview the result is 0, yet the set is there; its preview is empty.
    BuildRequest noPreview(9, 11, {0, 4}, 5);
    noPreview.SetImage(image);
    noPreview.SetTable(noPreview.preview.data(), 4);
    EXPECT_EQ(manager.Run(1, &noPreview.request), 0);
    const UCSTableSet bare = LoadedSet(manager.Written());
    ASSERT_EQ(bare.Count(), 4u);
    EXPECT_EQ(bare.directory.entries[3].length, 0u);

    // A kind that cannot be recorded opens nothing and keeps the open set.
    BuildRequest refused(11, 8, {4, 4, 4}, 5);
    refused.SetImage(image);
    EXPECT_EQ(manager.Run(1, &refused.request), 0);
    EXPECT_EQ(LoadedSet(manager.Written()).Count(), 4u);

    // A bad image leaves an empty set.
    BuildRequest bad(9, 11, {0, 4}, 5);
    const std::vector<uint8_t> garbage(300, 7);
    bad.SetImage(garbage);
    EXPECT_EQ(manager.Run(1, &bad.request), 0);
    // Unlike the refused kind, the failed load has dropped the earlier set, so there is nothing to
    // write.
    EXPECT_TRUE(manager.Written().empty());
}

TEST_F(UcsManagerTest, FindAndReplaceCheckKeysAndShapes) {
    Manager manager;
    UCSResult result{0, nullptr};
    const uint8_t key[20] = {0, 0, 0, 0, 3};
    UCSRequest find = Request(5, key, 5);
    EXPECT_EQ(manager.Run(2, &find, &result), 0) << "nothing open yet";
    EXPECT_EQ(manager.Run(3, &find), 0);
    EXPECT_TRUE(manager.Written().empty());

    BuildRequest open(9, 11, {0, 4}, 5);
    open.SetImage(image);
    const int32_t opened = manager.Run(1, &open.request);
    ASSERT_GT(opened, 0);

    ASSERT_EQ(manager.Run(2, &find, &result), 1);
    ASSERT_EQ(result.size, 19686) << "as the image held it";
    const auto* found = static_cast<const uint8_t*>(result.data);
    EXPECT_EQ(std::vector<uint8_t>(found + 34, found + 34 + kUccmTableBytes), a);

    const std::vector<uint8_t> payloadB = LutPayload(b);
    std::vector<uint8_t> threeChannels = payloadB;
    // Byte 30 is the low byte of the channel count on a little-endian host: 4 becomes 3 while the
    // length stays 19,686, so the refusal comes from the shape alone.
    threeChannels[30] = 3;
    const uint8_t resolution3[20] = {0, 3, 0, 0, 3};
    const uint8_t otherObject[20] = {0, 0, 0, 0, 9};
    // Find and replace judge a key differently. With key byte 1 = 3, find fails because the entry
    // has 0 there, while replace goes by byte 4 = 3 and succeeds. Data of 33 bytes end inside the
    // 34-byte head, so there is no full shape to compare.
    const struct {
        const char* what;
        const uint8_t* key;
        int32_t keyLength;
        const std::vector<uint8_t>* data;
        int32_t dataLength;
        int32_t findResult;
        bool replaced;
    } cases[] = {
        {"same shape", key, 5, &payloadB, static_cast<int32_t>(payloadB.size()), 1, true},
        {"other channels", key, 5, &threeChannels, static_cast<int32_t>(payloadB.size()), 1, false},
        {"short new data", key, 5, &payloadB, 33, 1, false},
        {"short key: byte 4 counts as 0", key, 4, &payloadB, static_cast<int32_t>(payloadB.size()), 0, false},
        {"no key", nullptr, 5, &payloadB, static_cast<int32_t>(payloadB.size()), 0, false},
        {"resolution is no wildcard", resolution3, 5, &payloadB, static_cast<int32_t>(payloadB.size()), 0, true},
        {"other object byte", otherObject, 5, &payloadB, static_cast<int32_t>(payloadB.size()), 0, false},
    };
    // The cases share one set, so each starts from what the earlier ones left; entry 0 holds b
    // from the first case on.
    for (const auto& c : cases) {
        UCSRequest request = Request(5, c.key, c.keyLength);
        EXPECT_EQ(manager.Run(2, &request, &result), c.findResult) << c.what;
        request.word[3].pointer = c.data->data();
        request.word[4].value = c.dataLength;
        const int32_t replaced = manager.Run(3, &request);
        EXPECT_EQ(replaced > 0, c.replaced) << c.what;
        // Replace returns the length of the whole set's image, not that of the new data.
        if (replaced > 0) {
            EXPECT_EQ(manager.Written().size(), static_cast<size_t>(replaced)) << c.what;
        }
    }
    ASSERT_EQ(manager.Run(2, &find, &result), 1);
    found = static_cast<const uint8_t*>(result.data);
    EXPECT_EQ(std::vector<uint8_t>(found + 34, found + 34 + kUccmTableBytes), b) << "replaced";

    for (int32_t subCommand : {0, 5, -1}) EXPECT_EQ(manager.Run(subCommand, &find, &result), 0);
    UCSManagerCommand command = 4;
    EXPECT_EQ(TVRA_Process(manager.handle_, TVRA_MODE_SUBSERVICE, &command, nullptr), 0);
}


// A request's key may be shorter than the bytes the checks compare: a byte
// past its length counts as 0, and nothing past it is read.
TEST_F(UcsManagerTest, ShortKeysCompareTheMissingBytesAsZero) {
    const std::vector<uint8_t> c = RandomTable(43);
    std::vector<uint8_t> plainKey(20, 0);
    plainKey[3] = 7;  // matched only by keys shorter than 4 bytes
    const std::vector<uint8_t> shortKeyed = UcsFixtureFile(
        {Table(5, plainKey, LutPayload(a)), Table(5, KeyOf(0, 2, 3), LutPayload(b))}, 6, CtsByteOrder::Native);
    const std::vector<uint8_t> replacement = LutPayload(c);
    // The key's bytes past its length would match the second entry's.
    const uint8_t key[5] = {0, 2, 0, 0, 3};
    // Traced for length 3: the key is {0, 2, 0} and byte 3 is not compared, so the first entry is
    // the candidate. Find then fails on byte 1, 2 against 0, while replace takes byte 4 as 0,
    // equal to the entry's, and changes it. At length 4, byte 3 = 0 rules out the first entry with
    // its 7, and the second fails because its byte 4 is 3.
    const struct {
        int32_t keyLength;
        const std::vector<uint8_t>* found;     // null: find fails
        const std::vector<uint8_t>* replaced;  // the entry replace changes, null: none
    } cases[] = {
        {0, &a, &a},              // the first entry; bytes 1 and 4 count as 0
        {1, &a, &a},              // byte 1 counts as 0
        {2, nullptr, &a},         // byte 1 is 2, the first entry's 0 is no wildcard; replace tests byte 4 only
        {3, nullptr, &a},
        {4, nullptr, nullptr},    // byte 3 is 0: the second entry, whose byte 4 is 3, not 0
        {5, &b, &b},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.keyLength);
        std::vector<uint8_t> heapKey(key, key + t.keyLength);  // the sanitizer sees any read past it
        // A fresh manager for each length keeps one replacement from showing in the next case.
        Manager manager;
        BuildRequest open(9, 11, {0, 4}, 5);
        open.SetImage(shortKeyed);
        ASSERT_GT(manager.Run(1, &open.request), 0);
        // With length 0 a null key is accepted and the first entry of the id is found, whereas a
        // null key with length 5 finds nothing.
        UCSRequest request = Request(5, t.keyLength > 0 ? heapKey.data() : nullptr, t.keyLength);
        UCSResult result{0, nullptr};
        EXPECT_EQ(manager.Run(2, &request, &result), t.found != nullptr ? 1 : 0);
        if (t.found != nullptr && result.data != nullptr) {
            const auto* found = static_cast<const uint8_t*>(result.data);
            EXPECT_EQ(std::vector<uint8_t>(found + 34, found + 34 + kUccmTableBytes), *t.found);
        }
        request.word[3].pointer = replacement.data();
        request.word[4].value = static_cast<int32_t>(replacement.size());
        EXPECT_EQ(manager.Run(3, &request) > 0, t.replaced != nullptr);
        const UCSTableSet written = LoadedSet(manager.Written());
        ASSERT_EQ(written.Count(), 4u);
        for (size_t i = 0; i < 2; ++i) {
            const std::vector<uint8_t>& original = i == 0 ? a : b;
            const std::vector<uint8_t> held(written.entryData[i].data.begin() + 34,
                                            written.entryData[i].data.begin() + 34 + kUccmTableBytes);
            // The addresses tell which entry should have changed: original refers to the very
            // member that replaced points to.
            EXPECT_EQ(held, t.replaced == &original ? c : original) << "entry " << i;
        }
    }
}

// A set of the other byte order is found as its native twin, and written
// back in its order with every word that an entry holds converted, also for
// new data shorter than their head says.
TEST_F(UcsManagerTest, SetsOfTheOtherByteOrderAreManagedAlike) {
    const std::vector<uint8_t> swapped = UcsFixtureFile(
        {Table(5, KeyOf(0, 0, 3), LutPayload(a)), Table(6, KeyOf(0), Ramp(40, 1)), Table(5, KeyOf(2), LutPayload(b)),
         Table(5, KeyOf(0, 0, 4), LutPayload(b))},
        6, CtsByteOrder::Swapped);
    const uint8_t key[20] = {0, 0, 0, 0, 3};
    UCSRequest find = Request(5, key, 5);
    std::vector<std::vector<uint8_t>> found;
    for (const std::vector<uint8_t>* source : {&image, &swapped}) {
        Manager manager;
        BuildRequest open(9, 11, {0, 4}, 5);
        open.SetImage(*source);
        ASSERT_GT(manager.Run(1, &open.request), 0);
        UCSResult result{0, nullptr};
        ASSERT_EQ(manager.Run(2, &find, &result), 1);
        found.push_back(ResultBytes(result));
    }
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(found[1], LutPayload(a));

    Manager manager;
    BuildRequest open(9, 11, {0, 4}, 5);
    open.SetImage(swapped);
    ASSERT_GT(manager.Run(1, &open.request), 0);
    const std::vector<uint8_t> payloadB = LutPayload(b);
    // The head is complete in these 100 bytes, with 66 table bytes behind it, so the shape can be
    // compared although most of the table is missing.
    const std::vector<uint8_t> cut(payloadB.begin(), payloadB.begin() + 100);  // counts say 19,686 bytes
    UCSRequest replace = Request(5, key, 5);
    replace.word[3].pointer = cut.data();
    replace.word[4].value = static_cast<int32_t>(cut.size());
    ASSERT_GT(manager.Run(3, &replace), 0);
    const std::vector<uint8_t> written = manager.Written();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(LoadBe16(written.data()), 0x5678) << "written in the order read";
    // The directory starts at byte 112; in its first 32-byte entry the data offset is at 24 and
    // the length at 28.
    const uint32_t offset = LoadBe32(written.data() + 112 + 24);
    EXPECT_EQ(LoadBe32(written.data() + 112 + 28), 100u);
    EXPECT_EQ(LoadBe32(written.data() + offset + 16), 3u) << "16-bit values";
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + offset + 28, written.begin() + offset + 34),
              Bytes({0, 17, 0, 4, 0, 1}))
        << "the shape words in the file's order";
    // Table values are single bytes and need no conversion, so the 66 bytes from 34 to 99 match as
    // they are.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + offset + 34, written.begin() + offset + 100),
              std::vector<uint8_t>(cut.begin() + 34, cut.end()));
    UCSResult result{0, nullptr};
    ASSERT_EQ(manager.Run(2, &find, &result), 1);
    EXPECT_EQ(ResultBytes(result), cut);
    const UCSTableSet again = LoadedSet(written);
    ASSERT_EQ(again.Count(), 4u);
    EXPECT_EQ(again.entryData[0].data, cut);
}

}  // namespace
}  // namespace tvra::test
