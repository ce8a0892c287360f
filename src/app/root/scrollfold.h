#pragma once

// How far a list's scrolling has folded a band of the shell away: 0 not at all, 1
// completely. The shell hands it over to the screens whose lists fold it.
class ScrollFold {
public:
    virtual ~ScrollFold() = default;
    virtual double value() const = 0;
    // Every scroll of the list: its maximum extent and offset, the window's and the list
    // viewport's heights.
    virtual void report(double maxExtent, double offset, double windowHeight, double viewportHeight) = 0;
    // The list no longer folds the band.
    virtual void reset() = 0;
};
