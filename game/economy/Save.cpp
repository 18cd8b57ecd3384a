/*
 * Passes typed reads and writes straight on to the engine's preferences store, and JSON documents
 * to named data files. As a component it also follows the run of the game: Awake wipes the store
 * if asked and then works out the offline time, Update turns a change in the store's write health
 * into a notice, and pause and quit record the local time from which a later Awake counts.
 */
#include "game/economy/Save.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/platform/DataFiles.h"
#include "engine/platform/PreferencesStore.h"
#include "engine/scene/Scene.h"
#include "game/world/WorldNotices.h"

namespace game {

engine::ProcessStatic<double> Save::offlineTime(0.0, "Save.offlineTime");

namespace {
engine::PreferencesStore& Store() {
    return engine::Prefs::Store();
}
}  // namespace

void Save::SaveInt(const std::string& name, int value) {
    Store().SetInt(name, value);
}
void Save::SaveFloat(const std::string& name, float value) {
    Store().SetFloat(name, value);
}
void Save::SaveString(const std::string& name, const std::string& value) {
    Store().SetString(name, value);
}
int Save::GetInt(const std::string& name, int defaultValue) {
    return Store().GetInt(name, defaultValue);
}
float Save::GetFloat(const std::string& name, float defaultValue) {
    return Store().GetFloat(name, defaultValue);
}
std::string Save::GetString(const std::string& name, const std::string& defaultValue) {
    return Store().GetString(name, defaultValue);
}
bool Save::IsExist(const std::string& name) {
    return Store().HasKey(name);
}
void Save::RemoveSave(const std::string& name) {
    Store().DeleteKey(name);
}
double Save::GetOfflineTime() {
    return *offlineTime;
}

void Save::SerializeData(const std::string& fileName, const nlohmann::json& data) {
    engine::DataFiles::Write(fileName, data.dump());
}

std::optional<nlohmann::json> Save::DeserializeData(const std::string& fileName) {
    auto size = engine::DataFiles::Size(fileName);
    // The size is asked first because parsing empty text would throw; this way an empty file
    // counts as absent, just as in IsFileExist.
    if (!size || *size == 0) return std::nullopt;
    auto text = engine::DataFiles::Read(fileName);
    if (!text) return std::nullopt;
    return nlohmann::json::parse(*text);  // a damaged file reaches the caller as an exception
}

bool Save::IsFileExist(const std::string& fileName) {
    auto size = engine::DataFiles::Size(fileName);
    return size && *size > 0;
}

void Save::Awake() {
    // The wipe has to come first: it removes "LastGameTime" as well, so the offline time worked
    // out next is 0.
    if (cleanSaving) WipeAll();
    SetOfflineTime();
}

void Save::Start() {
    // Said once a run, when the store opened at start found a newer version's progress (kept, not lost).
    if (!Store().NewerStoreKeptAside().empty()) ShowNotice(*scene(), "NewerProgressKeptAside");
}

void Save::Update() {
    const bool fails = Store().SavingFails();
    // Acts only when the state changes, so one spell of failures shows one notice rather than one
    // every frame. The flag starts false, so a store that works from the outset logs nothing.
    if (fails == _notSavedShown) return;
    _notSavedShown = fails;
    if (fails) {
        ShowNotice(*scene(), "ProgressNotSaved");
    } else {
        engine::Log::Info("Saving works again");
        HideNotice(*scene(), "ProgressNotSaved");
    }
}

void Save::OnApplicationPause(bool paused) {
    if (!paused) return;
    WriteLastGameTime();
    // Flushed at once, since a mobile system may end a paused app without any quit call.
    Store().Flush();
}

void Save::OnApplicationQuit() {
    WriteLastGameTime();
}

void Save::WriteLastGameTime() {
    Store().SetString(kLastGameTime, engine::LocalTime::Format(engine::LocalTime::Now()));
}

void Save::WipeAll() {
    // The database itself stays, emptied: deleting it under the open store would lose every later write.
    Store().DeleteAll();
    for (const std::string& name : engine::DataFiles::List()) {
        // The prefix and the ending take 11 characters together, so a longer name has at least one
        // between them: "crash-1.json" matches, "crash-.json" does not. The length test also keeps
        // size() - 5 from wrapping below zero.
        bool crashReport = name.rfind("crash-", 0) == 0 && name.size() > 11 &&
                           name.compare(name.size() - 5, 5, ".json") == 0;
        if (name == "analytics.jsonl" || crashReport) engine::DataFiles::Remove(name);
    }
}

void Save::SetOfflineTime() {
    std::string text = Store().GetString(kLastGameTime, "");
    engine::LocalDateTime then;
    // A first run, a wiped store and unreadable text all count as no time away.
    if (text.empty() || !engine::LocalTime::Parse(text, then)) {
        *offlineTime = 0.0;
        return;
    }
    // Not clamped: negative when the clock was set back; the income code uses at most 600 s of it.
    *offlineTime = engine::LocalTime::Now().ToSeconds() - then.ToSeconds();
}

}  // namespace game
