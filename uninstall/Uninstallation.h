#pragma once

#include "engine/InstallRecord.h"
#include "uninstall/Notice.h"
#include "uninstall/RecordedTree.h"
#include "uninstall/RemovalOutcome.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

struct StageTexts;

// Uninstall's work, shown by nothing: the four stages remove what the
// installations' record names beneath the installation directories and the
// Start Menu folders, the AppWizard file when asked, and the settings, and
// each says what the user is to be told, in order. Every root the record
// names is accounted for: removed, failed (with the system's text right
// before its message when a call had one), on a drive that is away, or
// kept with what it holds; whatever stays of the installations' own stays
// in the record for a later installation's Uninstall to finish.
class Uninstallation {
public:
    Uninstallation() = default;
    ~Uninstallation();
    Uninstallation(const Uninstallation&) = delete;
    Uninstallation& operator=(const Uninstallation&) = delete;

    // Starts reading the record on a thread of its own, if it has not begun:
    // a large one takes a while, which the question before the removal then
    // hides. The caller holds the installation lock.
    void StartReadingRecord();
    // Waits for the record, calling `waiting` now and then meanwhile.
    void TakeRecord(const std::function<void()>& waiting);

    // The steps of the first two stages (one per file and directory).
    int InstallationSteps() const { return m_installTree.Steps(); }
    int ShortcutSteps() const { return m_shortcutTree.Steps(); }

    struct Stage {
        bool failed = false; // the stage failed (the first two only)
        Notices notices;
        RemovalOutcome outcome; // the first two: what the removal did
    };
    // The installation directory and the Start Menu folder the settings
    // name; `step` once per entry dealt with.
    Stage RemoveInstallation(const std::string& installDir, const std::function<void()>& step);
    Stage RemoveShortcuts(const std::string& folder, const std::function<void()>& step);
    Stage RemoveAppWizard();
    // Deletes the settings' keys, then keeps in the record what stays of
    // the installations' own (or removes it when nothing does). A removal
    // of the settings that fails is a failure: the record is kept whole
    // for the next Uninstall, which the settings still lead to.
    Stage RemoveSettings(const std::string& companyKey, const std::string& applicationKey);

private:
    struct RecordRead {
        std::optional<InstallRecord> record;
        bool damaged = false;
        RecordedTree installTree;
        RecordedTree shortcutTree;
    };
    static RecordRead ReadRecord();
    // One of the first two stages: `settingsRoot` is the folder the
    // settings name; `notices` what the stage told before its removal.
    Stage RemoveTree(const RecordedTree& tree, const std::string& settingsRoot,
                     const StageTexts& texts, Notices notices, const std::function<void()>& step);
    void NameDamagedRecords(Notices& notices) const;
    bool SaveRemainingRecord(bool keepRoots);

    std::future<RecordRead> m_reading;
    // None when there is none, or it cannot be trusted.
    std::optional<InstallRecord> m_record;
    bool m_damaged = false; // the record there could not be trusted and was set aside
    RecordedTree m_installTree;
    RecordedTree m_shortcutTree;
    InstallRecord m_remaining;
};
