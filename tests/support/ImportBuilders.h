#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace cf::test {

// One SatCodex record: blanks, the format tag at the start, LF at the end, and
// the columns the import reads. Every setter writes its column left-aligned and
// cut to the column's width; Raw writes anywhere. A record is 128 bytes tagged
// "SATCODX103" unless told otherwise ("SATCODX105" files have 133-byte records).
class SdxRecordBuilder {
public:
    explicit SdxRecordBuilder(std::string_view tag = "SATCODX103", size_t size = 128);
    static SdxRecordBuilder Version105() { return SdxRecordBuilder("SATCODX105", 133); }
    SdxRecordBuilder& Satellite(std::string_view name);
    SdxRecordBuilder& Orbit(std::string_view text);
    SdxRecordBuilder& Frequency(std::string_view text);
    SdxRecordBuilder& Polarisation(std::string_view text);
    SdxRecordBuilder& SymbolRate(std::string_view text);
    SdxRecordBuilder& TransportStreamId(std::string_view text);
    SdxRecordBuilder& NetworkId(std::string_view text);
    // Up to 20 bytes (25 in a 133-byte record), split over the name's two columns.
    SdxRecordBuilder& Name(std::string_view text);
    SdxRecordBuilder& AudioPid(std::string_view text);
    SdxRecordBuilder& PcrPid(std::string_view text);
    SdxRecordBuilder& ServiceId(std::string_view text);
    SdxRecordBuilder& VideoPid(std::string_view text);
    SdxRecordBuilder& Tv(bool tv);
    SdxRecordBuilder& Raw(size_t offset, std::string_view bytes);
    // A TV program on the given TP, with plausible PIDs.
    SdxRecordBuilder& TvProgram(std::string_view name, std::string_view videoPid = "0101");
    const std::string& bytes() const { return m_bytes; }
    operator std::string() const { return m_bytes; }

private:
    SdxRecordBuilder& Put(size_t offset, size_t width, std::string_view text);
    std::string m_bytes;
};

// One line of a text channel list: each field followed by a TAB, then CR LF.
std::string TextLine(std::initializer_list<std::string_view> fields);
// A satellite line ("*" + name) with its switch settings.
std::string TextSatelliteLine(std::string_view name, std::string_view lnbLow = "9750");
// A program line on the TP frq/pol/sym.
std::string TextProgramLine(std::string_view name, std::string_view frq, std::string_view pol,
                            std::string_view sym, std::string_view videoPid = "101",
                            std::string_view serviceType = "1");

// Channel lists of a given size for benchmarks: records programs spread evenly
// over satellites and TPs (each TP's programs consecutive, satellites in order).
std::string GenerateSdx(int records, int satellites, int tps);
std::string GenerateTextList(int programs, int satellites, int tps);

// Writes bytes to path (whole file); false on failure.
bool WriteScratchFile(const std::string& path, std::string_view bytes);

// A fresh, empty directory below the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string File(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

}  // namespace cf::test
