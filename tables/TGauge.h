#pragma once
// The progress indicator the table operations drive. The window's gauge implements it; tests
// use a recording fake. Only MaxValue and Progress are used.
namespace tables {

class TGauge {
public:
    virtual ~TGauge() = default;
    virtual int MaxValue() const = 0;
    virtual void SetMaxValue(int value) = 0;
    virtual int Progress() const = 0;
    virtual void SetProgress(int value) = 0;
};

}  // namespace tables
