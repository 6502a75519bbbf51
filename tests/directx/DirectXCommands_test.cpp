/*
 * Exercises the two menu commands RunDemos and InstallDirectX on a temporary machine, where D: is
 * the disc and C: holds the Windows system directory. Two pieces of process-wide state steer them:
 * the program's file name decides where the setup library is looked for, and the current directory
 * decides which bin folder opens. SetUp points both at the disc, and tests move them as needed.
 * Recorders catch the message boxes and opened folders, while a probe library placed as DSETUP.dll
 * returns a chosen result and reports how it was called. The later tests use the sample CD's own
 * library instead.
 */
#include "directx/DirectXCommands.h"
#include "directx/DirectXVersion.h"
#include "platform/files/FileSystem.h"
#include "tests/support/Recorders.h"
#include "tests/support/TempMachine.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <dlfcn.h>

namespace fs = std::filesystem;

namespace {

const fs::path kPeDir = VELMORA_TEST_PE_DIR;
const fs::path kCd = VELMORA_CD_DIR;

// The test's own handle on the setup library placed on the disc: the
// program's load of the same file finds this instance, so the test can
// pick its result and read how it was called.
class Probe {
public:
    // The library must already lie at this path, so callers run PlaceLibrary first. A failed load
    // is reported but does not stop the constructor, which is why the destructor checks the
    // handle.
    explicit Probe(const fs::path& library) {
        m_handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << ::dlerror();
    }
    ~Probe() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    void SetResult(int result) { Call<void (*)(int)>("ProbeSetResult")(result); }
    int Calls() { return Call<int (*)()>("ProbeCalls")(); }
    void* Owner() { return Call<void* (*)()>("ProbeOwner")(); }
    std::string Root() { return Call<const char* (*)()>("ProbeRoot")(); }
    std::uint32_t Flags() { return Call<std::uint32_t (*)()>("ProbeFlags")(); }

private:
    // dlsym gives an untyped pointer, so F must match the signature the library really exports: a
    // wrong one would compile and misbehave at the call.
    template <typename F> F Call(const char* name) {
        return reinterpret_cast<F>(::dlsym(m_handle, name));
    }
    void* m_handle = nullptr;
};

class DirectXCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        cd = machine.MapDrive('D', "cdrom", "cd");
        fs::create_directories(cd / "bin");
        system = machine.DriveC() / "Windows" / "System";
        fs::create_directories(system);
        StartProgramFrom(cd / "setup");
        ASSERT_TRUE(win::SetCurrentDirectory("D:\\"));
    }

    // Makes programFile the running program as the commands see it. The folder is created as well,
    // so a test may name one that does not exist yet.
    void StartProgramFrom(const fs::path& programFile) {
        fs::create_directories(programFile.parent_path());
        WriteFile(programFile, 10);
        platform::OverrideModuleFileName(programFile);
    }
    // Puts the test library on the disc as the setup library.
    fs::path PlaceLibrary(const fs::path& source, const fs::path& folder) {
        // The name is fixed whatever the source is called, since the program asks for DSETUP.dll.
        // The returned path is what a Probe opens.
        const fs::path target = folder / "DSETUP.dll";
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
        return target;
    }

    TempMachine machine;
    fs::path cd;
    fs::path system;
};

// Both sides are resolved first, so links or dots in one spelling do not make equal folders
// differ.
bool SamePath(const QString& a, const fs::path& b) {
    return fs::weakly_canonical(a.toStdString()) == fs::weakly_canonical(b);
}

// The warning depends on d3drm.dll being absent: a file without a version, or with an old one such
// as 2.10, brings no box.
TEST_F(DirectXCommandsTest, RunDemosWarnsOnlyWithoutTheRuntimeAndOpensBinEveryTime) {
    struct Case {
        const char* name;
        std::optional<fs::path> d3drm;
        bool warns;
    } cases[] = {
        {"no d3drm.dll", std::nullopt, true},
        {"no version resource", kPeDir / "no_version_resource_64.dll", false},
        {"an older DirectX (2.10)", kPeDir / "german_ansi_32.dll", false},
        {"DirectX 4.05", kCd / "DirectX" / "d3drm.dll", false},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left. Without this the "no d3drm.dll" state could not be
        // relied on, and copy_file, which does not overwrite by default, would throw.
        fs::remove(system / "d3drm.dll");
        if (c.d3drm)
            fs::copy_file(*c.d3drm, system / "d3drm.dll");
        FolderViewRecorder views;
        MessageBoxAnswerer answerer;
        RunDemos(nullptr);
        if (c.warns) {
            ASSERT_EQ(answerer.Boxes().size(), 1u) << c.name;
            const auto& box = answerer.Boxes()[0];
            EXPECT_EQ(box.text, "DirectX is not installed on your system!\nPlease run install.");
            EXPECT_EQ(box.title, "Warning");
            EXPECT_EQ(box.icon, QMessageBox::Information);
        } else {
            EXPECT_TRUE(answerer.Boxes().empty()) << c.name;
        }
        // Checked outside the branch because the folder must open once even after the warning.
        ASSERT_EQ(views.Opened().size(), 1) << c.name;
        EXPECT_TRUE(SamePath(views.Opened()[0], cd / "bin")) << views.Opened()[0].toStdString();
    }
}

// The program file stays on D: from SetUp while the current directory moves to C:\work. Both have
// a bin folder, so opening the wrong one would show.
TEST_F(DirectXCommandsTest, RunDemosOpensBinUnderTheCurrentDirectoryNotTheProgramDirectory) {
    fs::create_directories(machine.DriveC() / "work" / "bin");
    ASSERT_TRUE(win::SetCurrentDirectory("C:\\work"));
    FolderViewRecorder views;
    MessageBoxAnswerer answerer;
    RunDemos(nullptr);
    ASSERT_EQ(views.Opened().size(), 1);
    EXPECT_TRUE(SamePath(views.Opened()[0], machine.DriveC() / "work" / "bin"));
}

TEST_F(DirectXCommandsTest, KeepsTheBackslashOnlyForABareDrive) {
    // The path is cut at its last backslash. "D:\setup" would leave "D:", which Windows takes as
    // the current directory on that drive, so there the backslash stays. "D:\a:\setup" shows that
    // a colon at the end is not enough to count as a bare drive, and a name without a backslash
    // gives an empty root.
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\setup", "D:\\"},
        {"D:\\cd\\setup", "D:\\cd"},
        {"C:\\Program Files\\Velmora\\SETUP.EXE", "C:\\Program Files\\Velmora"},
        {"D:\\a:\\setup", "D:\\a:"},
        {"setup", ""},
    };
    for (const auto& [module, root] : cases)
        EXPECT_EQ(DirectXSetupRootPath(module), root) << module;
}

// One program sits in the drive's root and one a folder deeper, so the library receives a root
// with the closing backslash and one without. The owner must reach both the library and the box
// shown afterwards.
TEST_F(DirectXCommandsTest, InstallDirectXCallsTheLibraryWithTheOwnerRootAndFlags) {
    struct Case {
        fs::path program;
        const char* root;
    } cases[] = {{cd / "setup", "D:\\"}, {cd / "cd" / "setup", "D:\\cd"}};
    for (const auto& c : cases) {
        // Comes before PlaceLibrary because it creates the folder the library is copied into.
        StartProgramFrom(c.program);
        // This handle stays open across the command, so the recorded arguments can still be read
        // after the program is done with the library.
        Probe probe(PlaceLibrary(VELMORA_PROBE_LIBRARY, c.program.parent_path()));
        probe.SetResult(0);
        QWidget owner;
        MessageBoxAnswerer answerer;
        InstallDirectX(&owner);
        EXPECT_EQ(probe.Calls(), 1);
        EXPECT_EQ(probe.Root(), c.root);
        EXPECT_EQ(probe.Flags(), 0x10018u);
        EXPECT_EQ(probe.Owner(), &owner);
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].parent, &owner);
    }
}

// Results 0 and 1 count as success and are titled "Message"; the others listed are titled "Error".
// A result without a text of its own, such as -10 or 2, still shows a box, with empty text. The
// icon is Information even for errors.
TEST_F(DirectXCommandsTest, InstallDirectXShowsTheMessageForEveryResult) {
    struct Case {
        int result;
        const char* text;
        const char* caption;
    } cases[] = {
        {0, "DirectX has been installed.", "Message"},
        {1,
         "DirectX has been installed.\n\nYou must re-boot your computer to finalize the DirectX "
         "installation.",
         "Message"},
        {-1, "DirectX does not support the Windows version on the system.", "Error"},
        {-2, "One of the required source files could not be found.", "Error"},
        {-3, "A file's size could not be verified or was incorrect.", "Error"},
        {-4, "A file's date and time could not be verified or were incorrect.", "Error"},
        {-5, "A file's version could not be verified or was incorrect.", "Error"},
        {-6, "The setup program ran out of disk space during installation.", "Error"},
        {-7, "A required .inf file could not be found.", "Error"},
        {-8, "The setup program could not find the working directory.", "Error"},
        {-9, "An internal error occurred.", "Error"},
        {-10, "", "Error"},
        {-11, "The operating system on your system is not currently supported.", "Error"},
        {-12, "The Cancel button was pressed before the application was fully installed.", "Error"},
        {-13,
         "The version of Windows NT on the system does not have all the DirectX 3 components "
         "installed.",
         "Error"},
        {-14, "", "Error"},
        {2, "", "Error"},
        {INT_MIN, "", "Error"},
        {INT_MAX, "", "Error"},
    };
    // One probe serves the whole table, so its counter adds up over the cases and is compared with
    // the table's size at the end.
    Probe probe(PlaceLibrary(VELMORA_PROBE_LIBRARY, cd));
    for (const auto& c : cases) {
        probe.SetResult(c.result);
        MessageBoxAnswerer answerer;
        InstallDirectX(nullptr);
        ASSERT_EQ(answerer.Boxes().size(), 1u) << c.result;
        const auto& box = answerer.Boxes()[0];
        EXPECT_EQ(box.text, c.text) << c.result;
        EXPECT_EQ(box.title, c.caption) << c.result;
        EXPECT_EQ(box.icon, QMessageBox::Information) << c.result;
    }
    EXPECT_EQ(probe.Calls(), static_cast<int>(std::size(cases)));
}

// These failures happen before the library's entry can run, so they have a Critical icon and a
// common first sentence, unlike the results the library itself returns. The detail tells the three
// causes apart.
TEST_F(DirectXCommandsTest, AMissingOrBrokenLibraryIsReportedAndTheNextClickWorks) {
    struct Case {
        const char* name;
        std::function<void()> place;
        const char* detail;
    } cases[] = {
        {"no library", [] {}, "D:\\DSETUP.dll was not found."},
        {"not a library", [&] { WriteFile(cd / "DSETUP.dll", 300, 'z'); },
         "D:\\DSETUP.dll could not be loaded"},
        {"a library without the entry",
         [&] { PlaceLibrary(VELMORA_PROBE_WITHOUT_ENTRY_LIBRARY, cd); },
         "D:\\DSETUP.dll has no entry DirectXSetup."},
    };
    for (const auto& c : cases) {
        // Removes the previous case's file, and does nothing when there is none, so the "no
        // library" case really starts without one.
        fs::remove(cd / "DSETUP.dll");
        c.place();
        MessageBoxAnswerer answerer;
        InstallDirectX(nullptr);
        ASSERT_EQ(answerer.Boxes().size(), 1u) << c.name;
        const auto& box = answerer.Boxes()[0];
        EXPECT_EQ(box.title, "Error") << c.name;
        EXPECT_EQ(box.icon, QMessageBox::Critical) << c.name;
        EXPECT_TRUE(box.text.startsWith("The DirectX setup could not be started.")) << c.name;
        EXPECT_TRUE(box.text.contains(c.detail)) << c.name << ": " << box.text.toStdString();
    }
    // A library put in place afterwards is found on the next click.
    fs::remove(cd / "DSETUP.dll");
    // The same process has just failed three times, so a call count of 1 shows that no earlier
    // failure was remembered.
    Probe probe(PlaceLibrary(VELMORA_PROBE_LIBRARY, cd));
    MessageBoxAnswerer answerer;
    InstallDirectX(nullptr);
    EXPECT_EQ(probe.Calls(), 1);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, "DirectX has been installed.");
}

TEST_F(DirectXCommandsTest, TheSampleCdInstallsDirectXSoRunDemosStopsWarning) {
    // The sample CD becomes E: beside the D: of SetUp. Both the program's name and the current
    // directory must move there, or the library and the bin folder would come from different
    // discs.
    machine.AddDriveTableLine("E: cdrom " + kCd.string());
    platform::OverrideModuleFileName(kCd / "setup");
    ASSERT_TRUE(win::SetCurrentDirectory("E:\\"));
    {
        FolderViewRecorder views;
        MessageBoxAnswerer answerer;
        RunDemos(nullptr);
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].title, "Warning");
    }
    {
        MessageBoxAnswerer answerer;
        InstallDirectX(nullptr);
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].text, "DirectX has been installed.");
        EXPECT_EQ(answerer.Boxes()[0].title, "Message");
    }
    // Reads back what the library installed: this file's presence is what silences the warning in
    // the last block.
    std::string version;
    EXPECT_TRUE(GetDirectXVersion(version));
    EXPECT_EQ(version, "4.05.00.0155");
    EXPECT_TRUE(IsCurrentDirectX(version));
    {
        FolderViewRecorder views;
        MessageBoxAnswerer answerer;
        RunDemos(nullptr);
        EXPECT_TRUE(answerer.Boxes().empty());
        ASSERT_EQ(views.Opened().size(), 1);
        EXPECT_TRUE(SamePath(views.Opened()[0], kCd / "bin"));
    }
}

// The library is copied without the DirectX folder it installs from. The text is the one listed
// for result -2, and nothing may be left in the system directory.
TEST_F(DirectXCommandsTest, TheSampleCdLibraryWithoutItsRedistributableReportsAMissingSourceFile) {
    PlaceLibrary(kCd / "DSETUP.dll", cd);
    MessageBoxAnswerer answerer;
    InstallDirectX(nullptr);
    ASSERT_EQ(answerer.Boxes().size(), 1u);
    EXPECT_EQ(answerer.Boxes()[0].text, "One of the required source files could not be found.");
    EXPECT_FALSE(fs::exists(system / "d3drm.dll"));
}

// A pressed disc's files are read-only: what the library installs from it
// must not be, or the next installation over it is refused.
TEST_F(DirectXCommandsTest, TheSampleCdLibraryInstallsAgainFromADiscOfReadOnlyFiles) {
    PlaceLibrary(kCd / "DSETUP.dll", cd);
    fs::create_directories(cd / "DirectX");
    fs::copy_file(kCd / "DirectX" / "d3drm.dll", cd / "DirectX" / "d3drm.dll");
    // Removes the write bits and leaves the read bits, so the copy can still be read as on a real
    // disc.
    fs::permissions(cd / "DirectX" / "d3drm.dll",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // The second round installs over the first round's file, which is where an inherited read-only
    // state would do harm.
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        MessageBoxAnswerer answerer;
        InstallDirectX(nullptr);
        ASSERT_EQ(answerer.Boxes().size(), 1u);
        EXPECT_EQ(answerer.Boxes()[0].text, "DirectX has been installed.");
        // Equality with the archive attribute alone means a read-only bit would fail here, already
        // in the first round.
        EXPECT_EQ(win::GetFileAttributes("C:\\Windows\\System\\d3drm.dll"),
                  win::FILE_ATTRIBUTE_ARCHIVE);
    }
}

} // namespace
