// How far a load has come, for a progress bar, and the request to stop it. A load runs in
// stages, each a share of the bar: reading the file, building the model, installing it and
// preparing its sides. The thread that loads reports as it goes, and a report stops the load
// (by throwing LoadCancelled) once another thread has asked for that.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

// Thrown through a load's stages when the user stops it; nothing is installed.
struct LoadCancelled {};

enum class LoadStage { Reading, Building, Installing, Preparing };

// The whole load, in the units LoadProgressScope stores.
inline constexpr std::size_t kLoadProgressWhole = 1000000;

// While it lives, the load of this thread stores how far it has come in `progress` (out of
// kLoadProgressWhole), so another thread can show it, and stops when `cancel` (if given)
// becomes true.
class LoadProgressScope {
public:
    // `watch`, when given, hears every report on the loading thread, before it can stop the
    // load (for tests that stop a load at a chosen point).
    explicit LoadProgressScope(std::atomic<std::size_t>& progress,
                               const std::atomic<bool>* cancel = nullptr,
                               std::function<void(std::size_t)> watch = {});
    ~LoadProgressScope();
    LoadProgressScope(const LoadProgressScope&) = delete;
    LoadProgressScope& operator=(const LoadProgressScope&) = delete;

private:
    std::function<void(std::size_t)> m_watch;
};

// Starts a stage of `total` units of work (the file's bytes when reading).
void BeginLoadStage(LoadStage stage, std::size_t total = 1);
// `done` units of the stage are done. Throws LoadCancelled when the load is to stop.
void ReportStageProgress(std::size_t done);
// The stage is `fraction` (0..1) done; for work that reports its own share. Never throws.
void ReportStageFraction(double fraction);
// Whether this thread's load has been asked to stop.
bool LoadCancelRequested();
// The stop request of this thread's load (null when nobody can ask), for the helper threads
// of a stage: they end their part early, and the loading thread then reports.
const std::atomic<bool>* LoadCancelFlag();
