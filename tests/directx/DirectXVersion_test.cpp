/*
 * Checks how the DirectX version is read from d3drm.dll in the system directory and judged against
 * 4.04. The text found in a file's version resource is compared with two independent sources: the
 * list written by the generator of the test files, and pefile, run as a separate process that
 * answers in JSON. The number parser is tested with a table of texts. The remaining tests feed the
 * resource reader damaged input: a real file cut at each length or changed byte by byte, and small
 * version blocks built by Node with false lengths.
 */
#include "directx/DirectXVersion.h"
#include "platform/files/WindowsPath.h"
#include "platform/formats/VersionInfo.h"
#include "tests/support/TempMachine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const fs::path kPeDir = VELMORA_TEST_PE_DIR;
const fs::path kCdD3drm = fs::path(VELMORA_CD_DIR) / "DirectX" / "d3drm.dll";

// A file that cannot be opened gives an empty vector rather than an error, so callers that depend
// on the content must check for that.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The generator's list of test files with the version each must give.
std::map<std::string, std::string> ExpectedVersions() {
    std::map<std::string, std::string> expected;
    std::ifstream in(kPeDir / "expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        // A line is a file name, a tab and the version, which may be empty for a file that has
        // none. A missing list gives an empty map, which the caller has to reject.
        const auto tab = line.find('\t');
        expected[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return expected;
}

// What Debian's pefile reads from a file, through the peer script.
struct PeerReading {
    std::string version;                        // the FileVersion the program must read
    std::optional<int> number;                  // of the first version resource
    std::map<std::string, std::string> strings; // "<table>\\<name>" -> value
};

// Starts the peer once for the whole list, and keys the result by the path strings passed in, so
// callers look files up by the same string(). When Python is missing, the test is marked as failed
// and the map is empty, hence the count() checks before at().
std::map<std::string, PeerReading> PeerReadings(const std::vector<fs::path>& files) {
    std::map<std::string, PeerReading> readings;
    if (std::string(VELMORA_PEFILE_PYTHON).empty()) {
        ADD_FAILURE()
            << "no Python with pefile (Debian's python3-pefile) was found at configure time";
        return readings;
    }
    QStringList args{VELMORA_PEFILE_PEER};
    for (const auto& f : files)
        args << QString::fromStdString(f.string());
    QProcess peer;
    peer.start(VELMORA_PEFILE_PYTHON, args);
    // The limit is in milliseconds, five minutes, because one run may have to read every PE file
    // on the machine.
    EXPECT_TRUE(peer.waitForFinished(300000)) << "the pefile peer did not finish";
    EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
    const QJsonObject json = QJsonDocument::fromJson(peer.readAllStandardOutput()).object();
    for (auto it = json.begin(); it != json.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        PeerReading& reading = readings[it.key().toStdString()];
        reading.version = entry["version"].toString().toStdString();
        // A number that is absent or null in the JSON leaves the optional empty, which
        // ExpectAgreement takes to mean there is no resource to look up.
        if (entry["number"].isDouble())
            reading.number = entry["number"].toInt();
        const QJsonObject strings = entry["strings"].toObject();
        for (auto s = strings.begin(); s != strings.end(); ++s)
            reading.strings[s.key().toStdString()] = s.value().toString().toStdString();
    }
    return readings;
}

// Compares what the program reads from a file with what pefile read: the
// FileVersion by the program's own lookup, and every string of the version
// resource through the block reader.
void ExpectAgreement(const TempMachine& machine, const fs::path& file, const PeerReading& peer);

// The version the program reads for a host file, through the Windows path
// of drive Z: (the host's root) or, when that would be too long, a copy.
std::string ProgramVersion(const TempMachine& machine, const fs::path& host) {
    auto windows = platform::ToWindowsPath(host);
    if (windows && windows->size() < 200)
        return GetFileVersionString(*windows);
    // One short path is used again for each file that needs it, so the copy has to overwrite the
    // one before.
    const fs::path copy = machine.Root() / "long" / "file.bin";
    fs::create_directories(copy.parent_path());
    fs::copy_file(host, copy, fs::copy_options::overwrite_existing);
    return GetFileVersionString(*platform::ToWindowsPath(copy));
}

// The check runs one way: each string pefile found must be found here with the same value, but
// extra strings on this side are not reported.
void ExpectAgreement(const TempMachine& machine, const fs::path& file, const PeerReading& peer) {
    EXPECT_EQ(ProgramVersion(machine, file), peer.version) << "pefile disagrees on " << file;
    const auto bytes = ReadBytes(file);
    // Asks for the resource by the number pefile gave, so that both sides read the same one when a
    // file holds several.
    auto block = peer.number ? platform::FindVersionResource(bytes, *peer.number) : std::nullopt;
    if (!peer.strings.empty()) {
        EXPECT_TRUE(block.has_value()) << file;
    }
    for (const auto& [key, value] : peer.strings) {
        std::optional<platform::VersionValue> ours;
        // The peer's key already has the form table\name, so the full path becomes, for example,
        // \StringFileInfo\040904b0\FileVersion.
        if (block)
            ours = platform::QueryVersionValue(*block, "\\StringFileInfo\\" + key);
        EXPECT_EQ(ours ? ours->Text() : "(missing)", value) << file << ": " << key;
    }
}

// Leading white space and a sign are accepted, and reading stops at the first character that
// cannot continue the number: "4.05.00.0155" gives 4.05, and "4.04e+" gives 4.04 because an
// exponent without digits is dropped. The limit is the single-precision value, slightly below
// 4.04, so "4.03999997" passes while "4.0399999" does not.
TEST(DirectXVersion, ReadsTheLeadingDecimalNumberAndComparesWithSinglePrecision404) {
    const double inf = std::numeric_limits<double>::infinity();
    // Enough zeros to leave the range of a double in either direction. "1", the zeros and "e-10"
    // make 1e390, still infinite. "0.", the zeros and "1" make 1e-401, which "e500" brings back to
    // 1e99, so digits and exponent must be weighed together before deciding on overflow or
    // underflow.
    const std::string zeros(400, '0');
    struct Case {
        std::string text;
        double number;
        bool current;
    } cases[] = {
        {"4.05.00.0155", 4.05, true},
        {"4.04", 4.04, true},
        {"4.03.99", 4.03, false},
        {"0.00", 0.0, false},
        {"", 0.0, false},
        {" 5", 5.0, true},
        {"abc", 0.0, false},
        {"1e1", 10.0, true},
        // 4.04 in single precision is 4.039999961853027.
        {"4.0399999", 4.0399999, false},
        {"4.03999997", 4.03999997, true},
        {"\t\n-4.5", -4.5, false},
        {"+4.1x", 4.1, true},
        {"4.", 4.0, false},
        {".5", 0.5, false},
        {".", 0.0, false},
        {"4.04e", 4.04, true},
        {"4.04e+", 4.04, true},
        {"40.4e-1", 4.04, true},
        {"1e999", inf, true},
        {"1e-999", 0.0, false},
        // Out of range without an exponent, or against its sign: the size
        // of the number decides, not the exponent's sign.
        {"0." + zeros + "1", 0.0, false},
        {"1" + zeros, inf, true},
        {"-1" + zeros, -inf, false},
        {"1" + zeros + "e-10", inf, true},
        {"0." + zeros + "1e+5", 0.0, false},
        {"0." + zeros + "1e500", 1e99, true},
        // Decimal only: no hexadecimal, infinity or NaN spellings.
        {"0x10", 0.0, false},
        {"inf", 0.0, false},
        {"nan", 0.0, false},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so the parser must arrive at the same double as the compiler
        // does for the literal.
        EXPECT_EQ(DirectXVersionNumber(c.text), c.number) << "\"" << c.text << "\"";
        EXPECT_EQ(IsCurrentDirectX(c.text), c.current) << "\"" << c.text << "\"";
    }
}

// An absent file gives "0.00" and FALSE. A file that is there but has no readable version gives an
// empty text and TRUE, so callers can tell the two apart. Otherwise the text is the version
// itself.
TEST(DirectXVersion, GivesTheThreeKindsOfVersionText) {
    struct Case {
        const char* name;
        std::optional<fs::path> file; // copied to the system directory as d3drm.dll
        const char* text;
        BOOL found;
        bool pipe = false; // a named pipe in its place, which must not be waited on
    } cases[] = {
        {"absent", std::nullopt, "0.00", FALSE},
        {"a named pipe", std::nullopt, "", TRUE, true},
        {"no version resource", kPeDir / "no_version_resource_32.dll", "", TRUE},
        {"not a PE file", fs::path(VELMORA_SOURCE_DIR) / "tools" / "make_pe.py", "", TRUE},
        {"the CD's runtime", kCdD3drm, "4.05.00.0155", TRUE},
    };
    for (const auto& c : cases) {
        TempMachine machine;
        const fs::path system = machine.DriveC() / "Windows" / "System";
        fs::create_directories(system);
        if (c.file)
            fs::copy_file(*c.file, system / "d3drm.dll");
        if (c.pipe) {
            // Opening a pipe for reading waits until someone opens it for writing, and nobody does
            // here, so a plain open would hang the test.
            ASSERT_EQ(::mkfifo((system / "d3drm.dll").c_str(), 0644), 0);
        }
        // A starting value that no case expects shows that the text is set each time, even when
        // the result is empty.
        std::string text = "unchanged";
        EXPECT_EQ(GetDirectXVersion(text), c.found) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(DirectXVersion, ReadsEveryGeneratedFileAsTheGeneratorAndPefileDo) {
    TempMachine machine;
    const auto expected = ExpectedVersions();
    // Without this, a missing list would leave little to compare and the test could pass having
    // checked almost nothing.
    ASSERT_GE(expected.size(), 10u) << "the test PE files are missing from " << kPeDir;
    std::vector<fs::path> files;
    for (const auto& [name, version] : expected)
        files.push_back(kPeDir / name);
    files.push_back(kCdD3drm);
    const auto peer = PeerReadings(files);
    for (const auto& file : files) {
        const auto it = expected.find(file.filename().string());
        // The CD's runtime was added by hand and is not in the generator's list, so its version is
        // given here.
        const std::string wanted = it != expected.end() ? it->second : "4.05.00.0155";
        EXPECT_EQ(ProgramVersion(machine, file), wanted) << file;
        ASSERT_TRUE(peer.count(file.string())) << file;
        ExpectAgreement(machine, file, peer.at(file.string()));
    }
}

// What is compared depends on the machine: the test is skipped where no PE file is found, and
// fails if pefile is unavailable while there are some.
TEST(DirectXVersion, AgreesWithPefileOnEveryPeFileOfTheMachine) {
    TempMachine machine;
    const std::set<std::string> extensions = {".exe", ".dll", ".efi", ".sys", ".ocx", ".cpl",
                                              ".scr", ".drv", ".pyd", ".mui", ".acm", ".ax"};
    std::vector<fs::path> files;
    for (const char* top : {"/usr", "/opt", "/root", "/srv", "/home"}) {
        std::error_code ec;
        auto it = fs::recursive_directory_iterator(
            top, fs::directory_options::skip_permission_denied, ec);
        // An error, such as a top folder that does not exist, ends the walk of that tree, and the
        // next one starts with a fresh error code.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Links are left out, so a file is not compared again under the name of a link to it.
            if (!it->is_regular_file(ec) || it->is_symlink(ec))
                continue;
            std::string ext = it->path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (!extensions.count(ext))
                continue;
            char mz[2] = {};
            // The extension alone proves little, so the file must also begin with the letters MZ,
            // as PE files do.
            std::ifstream in(it->path(), std::ios::binary);
            if (in.read(mz, 2) && mz[0] == 'M' && mz[1] == 'Z')
                files.push_back(it->path());
        }
    }
    if (files.empty())
        GTEST_SKIP() << "no PE files on this machine";
    const auto peer = PeerReadings(files);
    int withResource = 0, withVersion = 0;
    for (const auto& file : files) {
        ASSERT_TRUE(peer.count(file.string())) << file;
        const PeerReading& reading = peer.at(file.string());
        ExpectAgreement(machine, file, reading);
        withResource += !reading.strings.empty();
        withVersion += !reading.version.empty();
    }
    // The counts are printed because a pass says nothing about how many files really had a version
    // to compare.
    std::cout << files.size() << " PE files compared, " << withResource << " with version strings, "
              << withVersion << " with a FileVersion the system reads\n";
}

TEST(DirectXVersion, ACutFileGivesTheEmptyTextOrTheWholeVersionNeverPartOfIt) {
    const auto bytes = ReadBytes(kCdD3drm);
    ASSERT_FALSE(bytes.empty());
    auto version = [](std::span<const std::uint8_t> image) -> std::string {
        auto block = platform::FindVersionResource(image);
        if (!block)
            return "";
        auto value = platform::QueryVersionValue(*block, "\\StringFileInfo\\040904b0\\FileVersion");
        return value ? value->Text() : "";
    };
    // Becomes true at the first length that gives the version. From then on each longer cut must
    // give it too, so the result may change from empty to whole once and never back.
    bool whole = false;
    // The upper bound is included, so the last round reads the uncut file, which must yield the
    // version for the final check to hold.
    for (std::size_t length = 0; length <= bytes.size(); ++length) {
        const std::string text = version({bytes.data(), length});
        if (whole)
            ASSERT_EQ(text, "4.05.00.0155") << "cut at " << length;
        else
            ASSERT_TRUE(text.empty() || text == "4.05.00.0155") << "cut at " << length;
        whole = !text.empty();
    }
    EXPECT_TRUE(whole);
}

TEST(DirectXVersion, SurvivesEveryByteOfAValidFileBeingChanged) {
    // Run under the sanitizers, this finds any read outside the file.
    const auto original = ReadBytes(kCdD3drm);
    for (std::uint8_t replacement : {0x00, 0xFF, 0x80}) {
        for (std::size_t i = 0; i < original.size(); ++i) {
            auto bytes = original;
            // A byte that already has the replacement value gets its lowest bit flipped instead,
            // 0x00 becoming 0x01, so no round tests the unchanged file.
            bytes[i] = bytes[i] == replacement ? std::uint8_t(replacement ^ 1) : replacement;
            // The values read are not checked, since a changed byte may rightly alter them; what
            // matters is that reading them ends without a crash.
            if (auto block = platform::FindVersionResource(bytes)) {
                platform::QueryVersionValue(*block, "\\VarFileInfo\\Translation");
                if (auto v = platform::QueryVersionValue(*block,
                                                         "\\StringFileInfo\\040904b0\\FileVersion"))
                    v->Text();
            }
        }
    }
}

// A version block node, laid out as the resource compiler does.
std::vector<std::uint8_t> Node(std::u16string key, std::vector<std::uint8_t> value, bool text,
                               std::vector<std::vector<std::uint8_t>> children,
                               std::optional<std::uint16_t> lengthOverride = std::nullopt,
                               std::optional<std::uint16_t> valueLengthOverride = std::nullopt) {
    // Leaves room for the header of three 16-bit fields: length, value length and type. They are
    // filled in last, when the size is known.
    std::vector<std::uint8_t> out(6);
    for (char16_t c : key + u'\0') {
        out.push_back(c & 0xFF);
        out.push_back(c >> 8);
    }
    // Pads to a multiple of four from the node's own start. This holds for the whole block too,
    // since children are inserted at such multiples.
    auto pad = [&] {
        while (out.size() % 4)
            out.push_back(0);
    };
    pad();
    out.insert(out.end(), value.begin(), value.end());
    pad();
    for (auto& child : children) {
        out.insert(out.end(), child.begin(), child.end());
        pad();
    }
    // The overrides falsify the header alone; the bytes that follow stay as they were built.
    const std::uint16_t length = lengthOverride.value_or(out.size());
    // Text is counted in UTF-16 units and binary data in bytes: "4.05" with its NUL takes 10 bytes
    // and is recorded as 5.
    const std::uint16_t valueLength =
        valueLengthOverride.value_or(text ? value.size() / 2 : value.size());
    out[0] = length & 0xFF;
    out[1] = length >> 8;
    out[2] = valueLength & 0xFF;
    out[3] = valueLength >> 8;
    out[4] = text ? 1 : 0;
    return out;
}

std::vector<std::uint8_t> Utf16(std::u16string s) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s + u'\0') {
        out.push_back(c & 0xFF);
        out.push_back(c >> 8);
    }
    return out;
}

TEST(DirectXVersion, MalformedBlocksGiveNothingAndNeverLoop) {
    auto block = [](std::vector<std::uint8_t> fileVersion) {
        return Node(
            u"VS_VERSION_INFO", std::vector<std::uint8_t>(52), false,
            {Node(u"StringFileInfo", {}, true, {Node(u"040904b0", {}, true, {fileVersion})})});
    };
    const auto good = block(Node(u"FileVersion", Utf16(u"4.05"), true, {}));
    auto query = [](const std::vector<std::uint8_t>& b) {
        // The path is spelled in other letter case than the keys in the block, so the lookup must
        // ignore case.
        auto v = platform::QueryVersionValue(b, "\\stringfileinfo\\040904B0\\fileversion");
        return v ? std::optional<std::string>(v->Text()) : std::nullopt;
    };
    EXPECT_EQ(query(good), "4.05");

    // A child whose length is zero or runs past its parent cannot be stepped over, so the search
    // ends there. A value length that is too large is limited to the node, and "4.05" is still
    // read, while zero gives an empty text rather than a missing value. The cut at 40 bytes falls
    // right after the root's key: 6 for the header and 32 for the key with its NUL make 38, padded
    // to 40.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::optional<std::string> result;
    } cases[] = {
        {"a child of length zero", block(Node(u"FileVersion", Utf16(u"4.05"), true, {}, 0)),
         std::nullopt},
        {"a child longer than its parent",
         block(Node(u"FileVersion", Utf16(u"4.05"), true, {}, 0x7000)), std::nullopt},
        {"a value length past the node",
         block(Node(u"FileVersion", Utf16(u"4.05"), true, {}, std::nullopt, 900)), "4.05"},
        {"a value length of zero",
         block(Node(u"FileVersion", Utf16(u"4.05"), true, {}, std::nullopt, 0)), ""},
        {"a value without its NUL", block(Node(u"FileVersion", {'4', 0, '.', 0, '1', 0}, true, {})),
         "4.1"},
        {"the root cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 40),
         std::nullopt},
        {"a wrong root key", Node(u"VS_VERSION_INFX", {}, false, {}), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query(c.bytes), c.result) << c.name;

    // A key that runs to the end of the block without its NUL.
    auto unterminated = good;
    // Keeps the header and the first four characters of the key. The length field is then set to
    // the same 14 bytes, so the missing NUL is the one thing wrong with the block.
    unterminated.resize(6 + 8);
    unterminated[0] = static_cast<std::uint8_t>(unterminated.size());
    unterminated[1] = 0;
    EXPECT_FALSE(platform::QueryVersionValue(unterminated, "\\"));
}

} // namespace
