// Load progress and cancel requests, kept per loading thread.
#include "scene/LoadProgress.h"

#include <algorithm>

namespace {

thread_local std::atomic<std::size_t>* t_progress = nullptr;
thread_local const std::atomic<bool>* t_cancel = nullptr;
thread_local LoadStage t_stage = LoadStage::Reading;
thread_local std::size_t t_total = 1;
thread_local std::function<void(std::size_t)>* t_watch = nullptr;

// Where each stage starts on the bar; the last ends at the whole. Measured on a 10 million
// triangle model: reading a binary STL takes a tenth of its load (a text file several times
// that), building the model a third, installing it a sixth and the side table two fifths.
double StageStart(LoadStage stage) {
    switch (stage) {
    case LoadStage::Reading:
        return 0.0;
    case LoadStage::Building:
        return 0.25;
    case LoadStage::Installing:
        return 0.55;
    case LoadStage::Preparing:
        return 0.7;
    }
    return 0.0;
}

double StageEnd(LoadStage stage) {
    switch (stage) {
    case LoadStage::Reading:
        return StageStart(LoadStage::Building);
    case LoadStage::Building:
        return StageStart(LoadStage::Installing);
    case LoadStage::Installing:
        return StageStart(LoadStage::Preparing);
    case LoadStage::Preparing:
        return 1.0;
    }
    return 1.0;
}

void Store(double fraction) {
    if (!t_progress)
        return;
    const double f = std::clamp(fraction, 0.0, 1.0);
    const double whole = StageStart(t_stage) + (StageEnd(t_stage) - StageStart(t_stage)) * f;
    const auto value = static_cast<std::size_t>(whole * kLoadProgressWhole);
    t_progress->store(value, std::memory_order_relaxed);
    if (t_watch)
        (*t_watch)(value);
}

} // namespace

LoadProgressScope::LoadProgressScope(std::atomic<std::size_t>& progress,
                                     const std::atomic<bool>* cancel,
                                     std::function<void(std::size_t)> watch)
    : m_watch(std::move(watch)) {
    t_watch = m_watch ? &m_watch : nullptr;
    t_progress = &progress;
    t_cancel = cancel;
    t_stage = LoadStage::Reading;
    t_total = 1;
}

LoadProgressScope::~LoadProgressScope() {
    t_progress = nullptr;
    t_cancel = nullptr;
    t_watch = nullptr;
}

void BeginLoadStage(LoadStage stage, std::size_t total) {
    t_stage = stage;
    t_total = std::max<std::size_t>(total, 1);
    Store(0.0);
}

void ReportStageProgress(std::size_t done) {
    Store(static_cast<double>(done) / static_cast<double>(t_total));
    if (LoadCancelRequested())
        throw LoadCancelled{};
}

void ReportStageFraction(double fraction) {
    Store(fraction);
}

bool LoadCancelRequested() {
    return t_cancel && t_cancel->load(std::memory_order_relaxed);
}

const std::atomic<bool>* LoadCancelFlag() {
    return t_cancel;
}
