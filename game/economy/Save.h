#pragma once
// The game's persistence facade. Every other component reads and writes the preferences store through
// these static operations. It also keeps the offline-time bookkeeping: "LastGameTime" is written whenever
// the game is left (pause, quit) and the seconds since then are worked out once at creation.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/ProcessState.h"
#include "engine/scene/Component.h"

namespace game {

class Save : public engine::Component {
public:
    // Development switch: wipe all saved data at creation.
    bool cleanSaving = false;

    static void SaveInt(const std::string& name, int value);
    static void SaveFloat(const std::string& name, float value);
    static void SaveString(const std::string& name, const std::string& value);
    static int GetInt(const std::string& name, int defaultValue);
    static float GetFloat(const std::string& name, float defaultValue);
    static std::string GetString(const std::string& name, const std::string& defaultValue);
    static bool IsExist(const std::string& name);
    static void RemoveSave(const std::string& name);
    static double GetOfflineTime();
    // Forgets every saved value and deletes the files the game writes beside the store (the analytics
    // log and crash reports), by name; nothing else in the folder is touched. The store must be open,
    // which means this process holds the folder's lock.
    static void WipeAll();

    // The file store: an object (JSON) in a plainly named file of the data folder.
    static void SerializeData(const std::string& fileName, const nlohmann::json& data);
    // Nothing for a missing or empty file (or a refused name); a file that does not parse throws.
    static std::optional<nlohmann::json> DeserializeData(const std::string& fileName);
    static bool IsFileExist(const std::string& fileName);

    static constexpr const char* kLastGameTime = "LastGameTime";

    void Awake() override;
    void Start() override;
    // Shows "GameCanvas/ProgressNotSaved" while the store's writes fail, and hides it once they work.
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    template <class R>
    static void Reflect(R& r) {
        r.Field("cleanSaving", &Save::cleanSaving);
    }

private:
    bool _notSavedShown = false;

    void SetOfflineTime();
    static void WriteLastGameTime();
    static engine::ProcessStatic<double> offlineTime;
};

}  // namespace game
