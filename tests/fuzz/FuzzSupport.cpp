#include "FuzzSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "DatabaseBuilders.h"
#include "DefaultDatabaseFile.h"
#include "FlashDbImage.h"
#include "ListBuilders.h"
#include "NameCodec.h"
#include "TestSchemas.h"

namespace cf::fuzz {

void Fail(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", condition, file, line);
    std::abort();
}

DbFixture::DbFixture() : db(test::BundledSchema(), prompter) {}

DbFixture& FreshDb(size_t which)
{
    static std::unique_ptr<DbFixture> fixtures[2];
    FUZZ_CHECK(which < 2);
    std::unique_ptr<DbFixture>& f = fixtures[which];
    if (!f) {
        f = std::make_unique<DbFixture>();
    } else {
        f->db.Reset();
        f->prompter.clear();
        f->profile = MemoryProfile{};
    }
    return *f;
}

void FillCsvList(ChannelDatabase& db)
{
    test::ListBuilder build(db);
    const uint32_t astra = build.Satellite("Astra 19.2E", 192), hotbird = build.Satellite("Hot Bird", 130);
    const uint32_t tp = build.Tp(astra, 11494, 0, 1, 1101), tp2 = build.Tp(astra, 12266, 0, 1, 1107);
    const uint32_t tp3 = build.Tp(hotbird, 10992, 1, 318, 12400);
    build.Program(astra, tp, "Das Erste HD", 10301);
    build.Program(astra, tp, "arte, \"HD\"", 10302);
    build.Program(astra, tp2, "Bayern 3", 28400, 0);
    build.Program(astra, tp2, "\xc3\x96" "1", 0, 0);
    build.Program(hotbird, tp3, "Rai 1", 3401);
    build.Program(hotbird, tp3, "Rai 1", 3401);
}

std::vector<std::vector<uint8_t>> Nodes(const ChannelDatabase& db) { return test::AllNodeBytes(db); }

namespace {

void CheckDefaultBlockRoundTrip(ChannelDatabase& db, const Profile& profile,
                                const std::vector<std::vector<uint8_t>>& nodes)
{
    std::vector<uint8_t> block;
    DefaultAreaLayout layout;
    FUZZ_CHECK(BuildDefaultDatabase(db, profile, true, nullptr, block, layout));
    DbFixture& again = FreshDb(1);
    FUZZ_CHECK(ReadDefaultArea(again.db, block, true));
    FUZZ_CHECK(Nodes(again.db) == nodes);
}

void CheckUserImageRoundTrip(const ChannelDatabase& db,
                             const std::vector<std::vector<uint8_t>>& nodes)
{
    std::vector<uint8_t> image;
    FUZZ_CHECK(BuildUserImage(db, image, 0));
    DbFixture& again = FreshDb(1);
    FUZZ_CHECK(again.db.LoadStoredBytes(image));
    FUZZ_CHECK(MountFlashImage(again.db, image.size()));
    again.db.BuildViews();
    FUZZ_CHECK(again.db.ConvertToTemplateLayout());
    FUZZ_CHECK(Nodes(again.db) == nodes);
}

}  // namespace

void CheckSavesAndReloads(ChannelDatabase& db, const Profile& profile)
{
    const auto nodes = Nodes(db);
    CheckDefaultBlockRoundTrip(db, profile, nodes);
    CheckUserImageRoundTrip(db, nodes);
}

namespace {

// Characters (UTF-8) after which a name may change once more on a round trip:
// letters whose stored forms another letter shares (U+0649, U+0641..U+0643);
// characters that shape their neighbours but are never stored themselves (the
// Arabic diacritics U+064B..U+0652, U+200C, U+200D); presentation forms typed
// as such (U+FB50..U+FDFF, U+FE70..U+FEFF), which decode to their letter and are
// stored in the form the neighbours call for from then on, and count twice: the
// letter may be one of those whose stored forms another shares (a typed U+FEEF
// reads back as U+0649, which is stored as a yeh form and reads back as U+064A);
// and a carriage return, since the stored text keeps what follows it while a
// decoded name ends there.
size_t SharedFormLetters(const std::string& text)
{
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<uint8_t>(text[i + 2]) : 0;
        if (lead == '\r') ++count;
        if (lead == 0xD9 && (next == 0x89 || (next >= 0x81 && next <= 0x83))) ++count;
        if (lead == 0xD9 && next >= 0x8B && next <= 0x92) ++count;
        if (lead == 0xE2 && next == 0x80 && (third == 0x8C || third == 0x8D)) ++count;
        if (lead == 0xEF && ((next >= 0xAD && next <= 0xB7) || (next >= 0xB9 && next <= 0xBB)))
            count += 2;
    }
    return count;
}

}  // namespace

void CheckEncodedName(const std::vector<uint8_t>& field, const std::string& text)
{
    const size_t shared = SharedFormLetters(text);
    std::vector<uint8_t> current = field;
    for (size_t round = 0; round <= shared; ++round) {
        std::string back;
        FUZZ_CHECK(DecodeName(back, current.data(), current.size()));
        std::vector<uint8_t> next(current.size());
        FUZZ_CHECK(EncodeName(next.data(), back, next.size()));
        if (next == current) return;
        current = std::move(next);
    }
    FUZZ_CHECK(!"a name that keeps changing on every round trip");
}

std::string ScratchPath(std::string_view name)
{
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/chanforge-fuzz-" + std::to_string(::getpid()) + "-" +
           std::string(name);
}

void WriteScratch(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(file != nullptr);
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    FUZZ_CHECK(std::fclose(file) == 0 && written);
}

PtyLine::PtyLine()
{
    char name[128];
    FUZZ_CHECK(::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0);
    FUZZ_CHECK(m_port.Open(name, 115200, kParityNone, 1));
}

PtyLine::~PtyLine()
{
    m_port.Close();
    HangUp();
    if (m_slave >= 0) ::close(m_slave);
}

size_t PtyLine::SlavePending() const
{
    int count = 0;
    if (::ioctl(m_slave, FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<size_t>(count);
}

bool PtyLine::Send(const uint8_t* data, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::write(m_master, data + sent, size - sent);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

void PtyLine::FeedAndHangUp(const uint8_t* data, size_t size)
{
    FUZZ_CHECK(Send(data, size));
    // The port's queue takes up to 10000 bytes; the input limit keeps below that.
    FUZZ_CHECK(m_port.WaitForBytes(size, 5000));
    HangUp();
}

void PtyLine::HangUp()
{
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

}  // namespace cf::fuzz
