#include "uninstall/Uninstallation.h"

#include "engine/RecordFile.h"
#include "platform/base/LastError.h"
#include "platform/files/FileSystem.h"
#include "platform/files/LongWork.h"
#include "platform/files/WindowsPath.h"
#include "platform/registry/Registry.h"
#include "uninstall/AppWizardRemoval.h"
#include "uninstall/KeptMessage.h"
#include "uninstall/RecordedRemoval.h"
#include "uninstall/SettingsRemoval.h"

#include <algorithm>
#include <chrono>
#include <tuple>

using platform::WinPath;
using State = RemovalOutcome::Root::State;

namespace {

// The system's text for an error, as the error box shows it.
Notice SystemText(DWORD error) {
    std::string text = platform::IsHiveUnreadable(static_cast<long>(error))
                           ? platform::HiveUnreadableText()
                           : win::MessageText(error);
    return {Notice::Kind::SystemText, std::move(text), error, {}};
}

Notice Error(std::string text) {
    return {Notice::Kind::Error, std::move(text), 0, {}};
}

bool IsDirectory(const std::string& path) {
    // Asked of its attributes, which a drive root has too.
    const DWORD attributes = win::GetFileAttributes(path);
    return attributes != win::INVALID_FILE_ATTRIBUTES &&
           (attributes & win::FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// The texts of one of the first two stages.
struct StageTexts {
    // With the folder's path: the stage's own notice when the folder is
    // gone, and no failure then; none when its being gone is a failure.
    const char* gone;
    const char* failure;  // with the folder's path
    const char* noRecord; // likewise
    const char* files;    // the kept box's headings and closing
    const char* folders;
    const char* ownRoots;
    const char* closing;
};

namespace {

constexpr StageTexts kInstallationTexts{
    nullptr,
    "Failed to delete installation directory!\n\n%s\n\nYou will have to delete it manually.",
    "There is no record of the files Velmora installed in this directory, so none were "
    "deleted:\n\n%s\n\nYou will have to delete it manually.",
    "Velmora did not delete these files, because it did not install them or they were changed "
    "after the installation:",
    "These folders were kept because they still hold them:",
    "These folders were there before Velmora was installed in them, so they were kept:",
    "Everything else Velmora installed was removed."};

constexpr StageTexts kShortcutTexts{
    "Failed to find Start Menu folder!\n\n%s",
    "Failed to delete Start Menu folder!\n\n%s\n\nYou will have to delete it manually.",
    "There is no record of the shortcuts Velmora created in this folder, so none were "
    "deleted:\n\n%s\n\nYou will have to delete it manually.",
    "Velmora did not delete these shortcuts, because it did not create them or they were "
    "changed after the installation:",
    "This Start Menu folder was kept because it still holds them:",
    "This Start Menu folder was there before Velmora put its shortcuts in it, so it was kept:",
    "The shortcuts Velmora created were removed."};

std::string Format(const char* format, const std::string& path) {
    std::string text = format;
    text.replace(text.find("%s"), 2, path);
    return text;
}

// The failures of one removal, each root once, in order: the one the
// settings name first (as they spell it), then the others as the record
// has them; the system's text right before the root it belongs to.
void NameFailures(const RemovalOutcome& outcome, const std::string& settingsRoot,
                  bool settingsRootGone, const char* failure, Notices& notices, bool& failed) {
    auto name = [&](const std::string& path, DWORD error) {
        if (error != win::ERROR_SUCCESS)
            notices.push_back(SystemText(error));
        notices.push_back(Error(Format(failure, path)));
        failed = true;
    };
    const WinPath settings(settingsRoot);
    const RemovalOutcome::Root* own = outcome.Find(settings);
    // One the record names is named as the file system made it, whatever
    // the settings' spelling.
    const std::string& shown = own ? own->path.Text() : settingsRoot;
    if (own && (own->state == State::Failed || own->state == State::NotReady))
        name(shown, own->error);
    else if (settingsRootGone)
        name(shown, win::ERROR_SUCCESS); // nothing to remove, and removing it fails
    for (const auto& root : outcome.roots)
        if (!(root.path == settings) &&
            (root.state == State::Failed || root.state == State::NotReady))
            name(root.path.Text(), root.error);
}

} // namespace

// A read still under way is waited for by its future.
Uninstallation::~Uninstallation() = default;

void Uninstallation::StartReadingRecord() {
    if (m_reading.valid() || m_record || m_damaged)
        return;
    // A program killed while it rewrote the record left its temporary file.
    RecordFile().RemoveLeftovers();
    m_reading = std::async(std::launch::async, &Uninstallation::ReadRecord);
}

Uninstallation::RecordRead Uninstallation::ReadRecord() {
    RecordRead read;
    // A record damaged within is set aside for a person to read, never trusted.
    auto loaded = RecordFile().LoadOrSetAside();
    read.damaged = loaded.state == RecordFile::Loaded::State::Damaged;
    if (loaded.state == RecordFile::Loaded::State::Record) {
        read.record = std::move(loaded.record);
        std::tie(read.installTree, read.shortcutTree) = TakeTrees(*read.record);
    }
    return read;
}

void Uninstallation::TakeRecord(const std::function<void()>& waiting) {
    StartReadingRecord();
    if (!m_reading.valid())
        return;
    while (m_reading.wait_for(std::chrono::milliseconds(platform::kResponsiveIntervalMs)) !=
           std::future_status::ready)
        if (waiting)
            waiting();
    RecordRead read = m_reading.get();
    m_record = std::move(read.record);
    m_installTree = std::move(read.installTree);
    m_shortcutTree = std::move(read.shortcutTree);
    m_damaged = read.damaged;
}

void Uninstallation::NameDamagedRecords(Notices& notices) const {
    const auto copies = RecordFile().DamagedCopies();
    if (copies.empty())
        return;
    std::string where;
    for (const auto& copy : copies)
        where +=
            (where.empty() ? "" : "\n") + platform::ToWindowsPath(copy).value_or(copy.string());
    notices.push_back(Error(
        copies.size() == 1
            ? "The record of what Velmora installed was damaged, so Velmora could not trust it "
              "and did not delete anything it names. It was kept here:\n\n" +
                  where + "\n\nYou will have to delete what it names manually."
            : "These records of what Velmora installed were damaged, so Velmora could not trust "
              "them and did not delete anything they name. They were kept here:\n\n" +
                  where + "\n\nYou will have to delete what they name manually."));
}

Uninstallation::Stage Uninstallation::RemoveTree(const RecordedTree& tree,
                                                 const std::string& settingsRoot,
                                                 const StageTexts& texts, Notices notices,
                                                 const std::function<void()>& step) {
    Stage stage;
    stage.outcome = RecordedRemoval(tree, step, m_remaining).Run();
    // Whether the folder the settings name was there: the removal found out
    // for one the record names; another is looked up.
    const RemovalOutcome::Root* own = stage.outcome.Find(WinPath(settingsRoot));
    const bool gone = own ? own->state == State::Missing || own->state == State::NotReady
                          : !IsDirectory(settingsRoot);
    bool failed = false;
    if (gone && texts.gone)
        notices.push_back(Error(Format(texts.gone, own ? own->path.Text() : settingsRoot)));
    if (!own && !gone) {
        // The damaged record's box said so already.
        if (!m_damaged)
            notices.push_back(Error(Format(texts.noRecord, settingsRoot)));
        failed = true;
    }
    NameFailures(stage.outcome, settingsRoot, gone && !texts.gone, texts.failure, notices, failed);
    if (stage.outcome.KeptAnything()) {
        KeptText kept = KeptMessage(stage.outcome, texts.files, texts.folders, texts.ownRoots,
                                    failed ? "" : texts.closing);
        notices.push_back(
            {Notice::Kind::Message, std::move(kept.text), 0, std::move(kept.details)});
    }
    stage.failed = failed;
    stage.notices = std::move(notices);
    return stage;
}

Uninstallation::Stage Uninstallation::RemoveInstallation(const std::string& installDir,
                                                         const std::function<void()>& step) {
    Notices notices;
    NameDamagedRecords(notices);
    return RemoveTree(m_installTree, installDir, kInstallationTexts, std::move(notices), step);
}

Uninstallation::Stage Uninstallation::RemoveShortcuts(const std::string& folder,
                                                      const std::function<void()>& step) {
    return RemoveTree(m_shortcutTree, folder, kShortcutTexts, {}, step);
}

Uninstallation::Stage Uninstallation::RemoveAppWizard() {
    Stage stage;
    const AppWizardRemoval removal = DeleteAppWizardFile();
    // Reported, but the AppWizard never decides whether the uninstallation succeeded.
    if (removal.result == AppWizardRemoval::Result::NoLocation ||
        removal.result == AppWizardRemoval::Result::Failed)
        stage.notices.push_back(Error("Failed to delete AppWizard!\n\n" + removal.file +
                                      "\n\nYou will have to delete it manually."));
    return stage;
}

Uninstallation::Stage Uninstallation::RemoveSettings(const std::string& companyKey,
                                                     const std::string& applicationKey) {
    Stage stage;
    const long result = DeleteSettingsKeys(companyKey, applicationKey);
    if (result != win::ERROR_SUCCESS) {
        stage.notices.push_back(SystemText(static_cast<DWORD>(result)));
        stage.failed = true;
    }
    if (!SaveRemainingRecord(stage.failed)) {
        stage.notices.push_back(SystemText(win::ErrorFromErrno(errno)));
        stage.failed = true;
    }
    return stage;
}

bool Uninstallation::SaveRemainingRecord(bool keepRoots) {
    // A record that could not be trusted was set aside for a person to read;
    // without one there is nothing to keep.
    if (!m_record)
        return true;
    // The destinations and folders that still hold something of theirs, or
    // all of them while the settings still lead a later Uninstall here.
    auto holds = [&](const std::string& root) {
        if (keepRoots)
            return true;
        const WinPath path(root);
        auto beneath = [&](const std::string& p) { return WinPath(p).IsWithin(path); };
        return std::any_of(m_remaining.directories.begin(), m_remaining.directories.end(),
                           beneath) ||
               std::any_of(m_remaining.files.begin(), m_remaining.files.end(),
                           [&](const InstallRecord::File& f) { return beneath(f.path); }) ||
               std::any_of(m_remaining.shortcuts.begin(), m_remaining.shortcuts.end(),
                           [&](const InstallRecord::File& f) { return beneath(f.path); });
    };
    if (!keepRoots && m_remaining.files.empty() && m_remaining.directories.empty() &&
        m_remaining.shortcuts.empty())
        return RecordFile().Remove();
    for (const auto& dir : m_record->installDirs)
        if (holds(dir))
            m_remaining.AddInstallDir(dir);
    for (const auto& folder : m_record->shortcutFolders)
        if (holds(folder.path))
            m_remaining.AddFolder(folder.path, folder.made);
    return RecordFile().Save(m_remaining);
}
