#pragma once

#include <QString>

#include <array>
#include <chrono>
#include <mutex>
#include <type_traits>

// Where a capture's time went, phase by phase: the seconds each phase took
// (wall clock) and how often it ran. Phases may be added from any thread.
class PhaseTimings {
public:
    enum class Phase {
        BrowserStart, // starting the browser and opening its page
        Navigation,   // from the request for the page to its load
        Settling,     // fonts, lazy images and a quiet network
        Reveal,       // scrolling through the page as a reader would, and its rest at the top
        Rest,         // transitions, animations and animation frames coming to an end
        Preparation,  // the page scripts, the element tree and its layers
        Measuring,    // every element's box and the area it paints
        Planning,     // paint order, batches and bands
        Showing,      // restyling the page so that chosen elements paint
        Rendering,    // screenshots: rendering, transfer and decoding
        Cutting,      // cutting each layer's painted pixels out of a rendering
        Tidying,      // moving, flattening and pruning the finished tree
        Writing,      // encoding and writing the document
    };
    static constexpr int kPhases = int(Phase::Writing) + 1;

    void add(Phase phase, std::chrono::steady_clock::duration took, int count = 1);
    // Runs `work`, adding its time to `phase`; gives what it returns.
    template <typename Work>
    auto time(Phase phase, Work&& work)
    {
        const auto begin = std::chrono::steady_clock::now();
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            add(phase, std::chrono::steady_clock::now() - begin);
        } else {
            auto result = work();
            add(phase, std::chrono::steady_clock::now() - begin);
            return result;
        }
    }

    double seconds(Phase phase) const;
    int count(Phase phase) const;
    static QString nameOf(Phase phase);
    // A table of the phases that ran, one a line, and their total.
    QString table() const;

private:
    mutable std::mutex mutex_;
    std::array<double, kPhases> seconds_{};
    std::array<int, kPhases> counts_{};
};
