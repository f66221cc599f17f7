#pragma once

#include <cstdint>

namespace lumora {

// What the file engine asks of the worker that runs it: the pause and stop state, the cancel
// query and progress in percent. The save and load worker implements it; without one the engine
// runs through and reports nothing.
class CProjectProgress {
public:
    virtual ~CProjectProgress() = default;

    // 0 run, 1 pause (the engine looks again every 0.5 seconds), 2 stop.
    virtual int32_t threadStateFlag() const = 0;
    virtual bool isCancel() const = 0;
    // 0 to 100; the worker hands it to the main thread.
    virtual void requestSetValuePI(double value) = 0;
    // The format version of the file being opened.
    virtual void setSaveFormatVersion(int version) { (void)version; }
    // The template save mode of a template project being opened.
    virtual void setTemplateSaveMode(int mode) { (void)mode; }
};

} // namespace lumora
